/* Chainforge, the polymer chain builder: one entry point for host programs.
 *
 * The host fills a CInputChainforgeengine and calls chainforgedll once per
 * chain. Under the base folder the builder reads
 * "chainforgeset/chainforgeset.hom" (.blk, .rdm), "connectionlist/<file>",
 * the unit files in "monomer/head", "monomer/middle", "monomer/tail" and
 * the rotatable-bond sets in "rbset", and writes "polymer/<name>.mol",
 * "polymer/<name>.log" and "rblist/rblist_<name>.dat". It returns 0 on
 * success and a result code otherwise (README.md beside this header lists
 * them); no exception leaves it. Calls on different threads may run at
 * once when they write different chains.
 *
 * Text fields are zero-terminated 8-bit strings; the base folder may end
 * with "/" or "\".
 */
#ifndef VELT_CHAINFORGE_H
#define VELT_CHAINFORGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CHAINFORGE_EXPORT __attribute__((visibility("default")))
#else
#define CHAINFORGE_EXPORT
#endif

#define CHAINFORGE_PATH_SIZE 260

typedef struct CInputChainforgeengine {
    int32_t leadingWord;                          /* the host's own; not read */
    char mode;                                    /* '1' homopolymer, '2' block, '3' random copolymer */
    char connectionListFile[CHAINFORGE_PATH_SIZE]; /* below "connectionlist/" */
    char baseFolder[CHAINFORGE_PATH_SIZE];
    int32_t writeLog;                             /* 1: the log lists the input and the unit files */
    int32_t seedMode;                             /* 0: seed 0; 1: the time in seconds */
    int32_t rateDefinition;                       /* random copolymer: 1 probabilities, 2 existence rates */
} CInputChainforgeengine;

CHAINFORGE_EXPORT int chainforgedll(const CInputChainforgeengine* input);

#ifdef __cplusplus
}
#endif

#endif
