/* Includes the installed header and binds the three operations of the
 * installed library: it runs only when the library loads and resolves them. */
#include <stdio.h>
#include <tavo/phase.h>

int main(void) {
    void (*const operations[])(void) = {(void (*)(void))EQLAYER, (void (*)(void))PHASE, (void (*)(void))SOLVEPE};
    for (int k = 0; k < 3; ++k)
        if (!operations[k]) return 1;
    printf("phase operations bound\n");
    return 0;
}
