#include "app/Ventana.h"

#include "engine/core/StartupTrace.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace rieles::app {
namespace {

std::map<std::string, EntradaDeVentana>& Entradas() {
    static std::map<std::string, EntradaDeVentana> entradas;
    return entradas;
}

}  // namespace

RegistroDeVentana::RegistroDeVentana(const char* nombre, EntradaDeVentana entrada) { Entradas()[nombre] = entrada; }

int EnVentana(const char* nombre, void* datos) {
    auto it = Entradas().find(nombre);
    if (it == Entradas().end()) {
        // Next to the program, whatever the working folder.
        std::error_code ec;
        const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path modulo =
            (ec ? std::filesystem::path(".") : programa.parent_path()) / "librieles_ventana.so";
        // Kept loaded for the rest of the program: the window's libraries hold state until exit. Loading it
        // registers its entries (its game code is the program's own: the module leaves it to the program).
        // Calls are bound at their first use, as for the program's own libraries: binding the module's and
        // all its libraries' calls at once (SDL's, X's, the sound servers') wrote every one of their call
        // tables on the way to the window.
        if (!dlopen(modulo.c_str(), RTLD_LAZY | RTLD_GLOBAL)) {
            std::fprintf(stderr, "rieles: the window part cannot be loaded (%s)\n", dlerror());
            return 1;
        }
        StartupTrace::Mark("window module loaded");
        it = Entradas().find(nombre);
        if (it == Entradas().end()) {
            std::fprintf(stderr, "rieles: the window part has no %s\n", nombre);
            return 1;
        }
    }
    return it->second(datos);
}

}  // namespace rieles::app
