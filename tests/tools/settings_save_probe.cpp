// A small program for the settings tests: saves settings.json at the path given over and over,
// taking turns between two sets of choices, and prints a dot after each save, until it is killed.
#include <unistd.h>

#include "settings/settings_service.h"
#include "tools/settings_save_probe.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    facetry::SettingsService service(argv[1]);
    for (int turn = 0;; ++turn) {
        service.SaveFromViewModel(facetry::test::SaveProbeChoices(turn));
        if (::write(STDOUT_FILENO, ".", 1) != 1) {
            return 1;
        }
    }
}
