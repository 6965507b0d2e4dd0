#include "app/Ventana.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace rieles::app {

int EnVentana(const char* funcion, const void* opciones) {
    // Next to the program, whatever the working folder.
    std::error_code ec;
    const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path modulo = (ec ? std::filesystem::path(".") : programa.parent_path()) / "librieles_ventana.so";
    void* handle = dlopen(modulo.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        std::fprintf(stderr, "rieles: the window part cannot be loaded (%s)\n", dlerror());
        return 1;
    }
    // Kept loaded for the rest of the program: the window's libraries hold state until exit.
    using Entrada = int (*)(const void*);
    auto* entrada = reinterpret_cast<Entrada>(dlsym(handle, funcion));
    if (!entrada) {
        std::fprintf(stderr, "rieles: the window part has no %s\n", funcion);
        return 1;
    }
    return entrada(opciones);
}

}  // namespace rieles::app
