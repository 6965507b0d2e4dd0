# The layers of src/, lowest first: each folder is one static library that links, and may include, only the
# folders listed before it. app/ (the program) sits above them all. Written here once: src/, tests/, bench/
# and fuzz/ build from it, and scripts/check-layers checks every include against it.
set(RIELES_LAYERS engine platform level sharing content services progress wardrobe gameplay presentation menus)

# The folders of tests/, bench/ and fuzz/ in the same order: the SDL backend's (backend) right above the engine,
# the program (app), our content tools (tools) and the back-end server (server, a program of its own) on top.
set(RIELES_CHECK_FOLDERS ${RIELES_LAYERS})
list(INSERT RIELES_CHECK_FOLDERS 1 backend)
list(APPEND RIELES_CHECK_FOLDERS app tools server)
