/*
 * Thin wrapper over the system loader in which a null handle passes harmlessly through Simbolo and
 * Cerrar.
 */
#include "engine/core/BibliotecaCompartida.h"

#include <dlfcn.h>

namespace rieles {

void* BibliotecaCompartida::Abrir(const char* nombre, std::string* error) {
    // RTLD_NOW resolves functions here, so unresolved ones fail now, not at a later call.
    void* biblioteca = dlopen(nombre, RTLD_NOW | RTLD_LOCAL);
    if (!biblioteca && error) {
        const char* e = dlerror();
        *error = e ? e : "not found";
    }
    return biblioteca;
}

void* BibliotecaCompartida::Simbolo(void* biblioteca, const char* simbolo) {
    return biblioteca ? dlsym(biblioteca, simbolo) : nullptr;
}

void BibliotecaCompartida::Cerrar(void* biblioteca) {
    if (biblioteca) dlclose(biblioteca);
}

}  // namespace rieles
