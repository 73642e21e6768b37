// Process entry: no arguments opens the window, any argument runs the command line.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argv;
    if (argc <= 1) {
        std::puts("Facetry ICO");
        return 0;
    }
    return 1;
}
