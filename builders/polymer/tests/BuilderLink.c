/* A plain C program linked against both builders through their headers:
 * the exports resolve at link time and answer a missing input record with
 * their codes. */
#include "Arborgen.h"
#include "Chainforge.h"

#include <stdio.h>

int main(void)
{
    const int dendrimer = Arborgen(NULL);
    const int chain = chainforgedll(NULL);
    printf("Arborgen(NULL) = %d, chainforgedll(NULL) = %d\n", dendrimer, chain);
    return dendrimer == 522 && chain == 81 ? 0 : 1;
}
