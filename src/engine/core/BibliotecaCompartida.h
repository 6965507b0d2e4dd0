#pragma once
// A shared library opened while the program runs, by its name as the system's loader finds it, and the
// addresses of its symbols, for parts that are large and rarely needed (they are not linked into the program).

#include <string>

namespace rieles {

class BibliotecaCompartida {
public:
    // Opens `nombre` with its symbols kept to itself; nullptr, with the loader's reason in *error, when it
    // cannot be opened.
    static void* Abrir(const char* nombre, std::string* error);
    // The address of `simbolo` in an opened library; nullptr when it has none of that name.
    static void* Simbolo(void* biblioteca, const char* simbolo);
    static void Cerrar(void* biblioteca);
    // Looks `simbolo` up into `fn`, a pointer of the call's own type; when it is missing, adds its name to the
    // comma-separated list in *faltan.
    template <class F>
    static void Buscar(void* biblioteca, F*& fn, const char* simbolo, std::string* faltan) {
        fn = reinterpret_cast<F*>(Simbolo(biblioteca, simbolo));
        if (!fn && faltan) *faltan += faltan->empty() ? std::string(simbolo) : ", " + std::string(simbolo);
    }
};

}  // namespace rieles
