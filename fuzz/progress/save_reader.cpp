// The "save.dat" reader on arbitrary bytes: it must answer a record or an error, and a record it accepts must
// survive our writer and reader unchanged.
#include "progress/SaveFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto save = rieles::ReadSaveFile(bytes, &why);
    if (!save) return 0;
    auto again = rieles::ReadSaveFile(rieles::WriteSaveFile(*save), &why);
    if (!again || !(*again == *save)) std::abort();
    return 0;
}
