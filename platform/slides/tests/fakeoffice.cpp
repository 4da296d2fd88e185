// Stands for a running LibreOffice in the lock tests: built as
// "soffice.bin", it waits, whatever its arguments, until it is ended.
#include <unistd.h>

int main()
{
    for (;;)
        ::pause();
}
