// Entry point. For now it reads the compiled-in settings and reports the application name.
#include <cstdio>

int main()
{
    std::puts("Tarvimond");
    return 0;
}
