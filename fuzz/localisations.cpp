// Reads arbitrary bytes as the text table in a few languages and looks texts up in it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Localisations.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    std::string table(reinterpret_cast<const char*>(data), size);
    for (int language : {0, 1, 5, 9}) {
        RefPtr<Localisations> l = makeRef<Localisations>(language, table);
        for (const auto& [key, text] : l->texts()) {
            (void)l->translate(key);
            (void)l->translate(text, 20);
        }
        (void)l->translate(table.substr(0, 64));
        (void)Localisations::sanitizeTranslated(table);
        (void)Localisations::toUpper(table);
    }
    return 0;
}
