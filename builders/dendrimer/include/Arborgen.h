/* Arborgen, the dendrimer builder: one entry point for host programs.
 *
 * The host fills a CDenInput and calls Arborgen once per dendrimer. The
 * builder writes "dendrimer.mol" and "dendrimer.log" into the output
 * folder and the head and tail files of every join under the base
 * folder's "monomer/head" and "monomer/tail". It returns 0 on success and
 * a result code otherwise (README.md beside this header lists them); no
 * exception leaves it. One build runs on the caller's thread.
 *
 * Text fields are zero-terminated 8-bit strings; folders may end with "/"
 * or "\". Hydrogen ids are 1-based atom numbers in the molecule's own file.
 */
#ifndef VELT_ARBORGEN_H
#define VELT_ARBORGEN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ARBORGEN_EXPORT __attribute__((visibility("default")))
#else
#define ARBORGEN_EXPORT
#endif

#define ARBORGEN_PATH_SIZE 260

typedef struct CDenCore {
    char filePath[ARBORGEN_PATH_SIZE];  /* molecule record file of the core */
    const int32_t* connectionIds;       /* hydrogens that receive the first generation */
    int32_t connectionCount;
} CDenCore;

typedef struct CDenDendron {
    char filePath[ARBORGEN_PATH_SIZE];
    double probability;                 /* appearance probability, a fraction */
    const int32_t* weights;             /* one weight per connection point */
    int32_t weightCount;
    int32_t headHydrogen;               /* gives way when the dendron is attached */
    const int32_t* connectionIds;       /* hydrogens that carry the next generation */
    int32_t connectionCount;
} CDenDendron;

typedef struct CDenSurface {
    char filePath[ARBORGEN_PATH_SIZE];
    int32_t headHydrogen;
    int32_t connectionHydrogen;         /* set by the builder's input check */
    double probability;                 /* component probability, a fraction */
} CDenSurface;

typedef struct CDenInput {
    char spareFolder[ARBORGEN_PATH_SIZE];  /* handed along, not used */
    char outputFolder[ARBORGEN_PATH_SIZE]; /* receives dendrimer.mol and dendrimer.log */
    char baseFolder[ARBORGEN_PATH_SIZE];   /* holds monomer/head and monomer/tail */
    int32_t generations;
    int32_t dendronKinds;
    int32_t surfaceKinds;
    double nextGenerationProbability;   /* fraction of open points carried on */
    int32_t seedMode;                   /* 0: seed 0; 1: the time; other: go on */
    CDenCore core;
    const CDenDendron* dendrons;        /* dendronKinds records */
    CDenSurface* surfaces;              /* surfaceKinds records */
} CDenInput;

ARBORGEN_EXPORT int Arborgen(CDenInput* input);

#ifdef __cplusplus
}
#endif

#endif
