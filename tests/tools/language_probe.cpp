// A small program for the language tests: copied into a folder with a settings.json of the
// test's making, it makes the language choice as the program does at start, optionally switches
// the language ("switch"), and prints the language in use.
#include <cstdio>
#include <string>

#include "resources/strings.h"

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "switch") {
        facetry::Strings::SwitchLanguage();
    }
    std::printf("LANGUAGE=%s\n", facetry::Strings::IsJapanese() ? "ja" : "en");
    return 0;
}
