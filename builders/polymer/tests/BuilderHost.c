/* A host written in C that loads both builders with dlopen, as an outside
 * program does, and checks that every outcome comes back as a returned
 * code: successes, refusals of the input, of the files and of the build.
 *
 * Usage: BuilderHost <libArborgen.so> <libChainforge.so> <propane.mol>
 */
#define _XOPEN_SOURCE 700
#include "Arborgen.h"
#include "Chainforge.h"
#include "HostSupport.h"

#include <dlfcn.h>
#include <ftw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* These must match the exported C signatures: dlsym returns an untyped address, so the compiler
   cannot check the calls. */
typedef int (*ArborgenFn)(CDenInput*);
typedef int (*ChainforgeFn)(const CInputChainforgeengine*);

static void MakeFolders(void)
{
    /* Parents stand before their children, because mkdir creates one level at a time. */
    static const char* const folders[] = {"mol", "out", "base", "base/monomer", "base/monomer/head",
                                          "base/monomer/tail", "base/monomer/middle", "base/chainforgeset",
                                          "base/connectionlist", "base/rbset", "base/polymer", "base/rblist"};
    size_t i;
    char path[1024];
    for (i = 0; i < sizeof folders / sizeof folders[0]; ++i) {
        Path(path, sizeof path, "%s", folders[i]);
        mkdir(path, 0700);
    }
}

/* ---- Arborgen ---- */

static int32_t g_coreIds[2];
/* These stay at file scope because the input record keeps pointers to them after FillDendrimer has
   returned. */
static int32_t g_dendronIds[2];
static int32_t g_weights[2];
static CDenDendron g_dendron;
static CDenSurface g_surface;

/* Rebuilds a valid one-generation input, including the shared globals, so each case below changes
   only what it tests and inherits nothing from the case before. */
static void FillDendrimer(CDenInput* in)
{
    memset(in, 0, sizeof *in);
    memset(&g_dendron, 0, sizeof g_dendron);
    memset(&g_surface, 0, sizeof g_surface);
    g_coreIds[0] = 4;
    g_coreIds[1] = 9;
    g_dendronIds[0] = 9;
    g_dendronIds[1] = 10;
    g_weights[0] = g_weights[1] = 1;
    Path(in->outputFolder, sizeof in->outputFolder, "out/");
    /* The backslash ending exercises the second separator; the output folder above uses the slash. */
    Path(in->baseFolder, sizeof in->baseFolder, "base\\");
    in->generations = 1;
    in->dendronKinds = 1;
    in->surfaceKinds = 1;
    in->nextGenerationProbability = 1.0;
    in->seedMode = 0;
    Path(in->core.filePath, sizeof in->core.filePath, "mol/core.mol");
    in->core.connectionIds = g_coreIds;
    in->core.connectionCount = 2;
    Path(g_dendron.filePath, sizeof g_dendron.filePath, "mol/dendron.mol");
    g_dendron.probability = 1.0;
    g_dendron.weights = g_weights;
    g_dendron.weightCount = 2;
    g_dendron.headHydrogen = 4;
    g_dendron.connectionIds = g_dendronIds;
    g_dendron.connectionCount = 2;
    Path(g_surface.filePath, sizeof g_surface.filePath, "mol/surface.mol");
    g_surface.headHydrogen = 4;
    g_surface.probability = 1.0;
    in->dendrons = &g_dendron;
    in->surfaces = &g_surface;
}

static void RunArborgen(ArborgenFn build)
{
    CDenInput in;

    FillDendrimer(&in);
    Expect("Arborgen: one generation", build(&in), 0);
    if (!Exists("out/dendrimer.mol") || !Exists("out/dendrimer.log")) {
        fprintf(stderr, "Arborgen: dendrimer.mol or dendrimer.log missing\n");
        ++g_failures;
    }
    /* FillDendrimer zeroed this field, so the 7 can only have been written by the builder into the
       host's own surface record. */
    Expect("Arborgen: surface connection hydrogen set by the check", g_surface.connectionHydrogen, 7);

    FillDendrimer(&in);
    Path(in.core.filePath, sizeof in.core.filePath, "mol/none.mol");
    Expect("Arborgen: missing core", build(&in), 500);

    FillDendrimer(&in);
    Path(in.core.filePath, sizeof in.core.filePath, "mol/broken.mol");
    Expect("Arborgen: unreadable core", build(&in), 501);

    FillDendrimer(&in);
    g_coreIds[1] = 2;
    Expect("Arborgen: core id 2", build(&in), 502);

    FillDendrimer(&in);
    /* Hydrogen 4 is already the dendron's headHydrogen, so it may not serve as a connection point
       too. */
    g_dendronIds[1] = 4;
    Expect("Arborgen: dendron head among its points", build(&in), 506);

    FillDendrimer(&in);
    in.generations = 2;
    /* A low probability with the fixed seed 0, so that the draws and the expected code are the
       same on each run. */
    in.nextGenerationProbability = 0.1;
    Expect("Arborgen: no point carries on", build(&in), 8);

    FillDendrimer(&in);
    Path(in.baseFolder, sizeof in.baseFolder, "nowhere/");
    Expect("Arborgen: no monomer folders", build(&in), 5);

    FillDendrimer(&in);
    /* The dendron still lists two connection ids, so one weight is too few. */
    g_dendron.weightCount = 1;
    Expect("Arborgen: fewer weights than points", build(&in), 521);

    FillDendrimer(&in);
    /* Fills the whole field, leaving no zero byte to end the text. */
    memset(in.outputFolder, 'x', sizeof in.outputFolder);
    Expect("Arborgen: unterminated output folder", build(&in), 525);

    Expect("Arborgen: no input record", build(NULL), 522);
}

/* ---- Chainforge ---- */

static void FillChain(CInputChainforgeengine* in)
{
    memset(in, 0, sizeof *in);
    in->mode = '1';
    /* A bare file name, since the builder refuses a folder part in this field. */
    snprintf(in->connectionListFile, sizeof in->connectionListFile, "links.txt");
    Path(in->baseFolder, sizeof in->baseFolder, "base/");
    in->writeLog = 1;
    in->seedMode = 0;
    in->rateDefinition = 1;
}

static void RunChainforge(ChainforgeFn build, const char* propane)
{
    /* The leading space separates the values from the two unit keys before them, and the newline
       ends the record, so the format string below needs neither. */
    static const char* const record = " 3 1 1 1.54 109.47 180 109.47 180 180 3 2 1 3 2 3\n";
    CInputChainforgeengine in;
    char links[1024];
    char* polymer;

    /* One propane file serves as head, middle and tail. The suffix 1 is enough because an
       isotactic head-tail chain gives digit 1 at every position. */
    WriteText("base/monomer/head/head_M1.mol", propane);
    WriteText("base/monomer/middle/middle_M1.mol", propane);
    WriteText("base/monomer/tail/tail_M1.mol", propane);
    WriteText("base/rbset/middle_M1.rbs", "1\n 1 2 S\n");
    /* Three records cover every neighbouring pair of the chain: head to middle, middle to middle
       and middle to tail. */
    snprintf(links, sizeof links, "head_M1.mol middle_M1.mol%smiddle_M1.mol middle_M1.mol%smiddle_M1.mol tail_M1.mol%s",
             record, record, record);
    WriteText("base/connectionlist/links.txt", links);

    /* Five isotactic units joined head-tail: one head, three middle units and one tail, all of
       monomer M. */
    WriteText("base/chainforgeset/chainforgeset.hom", "PM 5 1 0 1 M\n");
    FillChain(&in);
    Expect("Chainforge: homopolymer", build(&in), 0);
    Path(links, sizeof links, "base/polymer/PM.mol");
    /* Propane has 11 atoms and 10 bonds, so the chain must show 5 x 11 = 55 atoms and 5 x 10 + 4 =
       54 bonds. */
    polymer = ReadAll(links);
    /* Five propanes joined by four bonds. */
    if (!polymer || !strstr(polymer, "\nPM 55 54 ")) {
        fprintf(stderr, "Chainforge: polymer/PM.mol missing or not 5 propanes\n");
        ++g_failures;
    }
    free(polymer);
    if (!Exists("base/rblist/rblist_PM.dat")) {
        fprintf(stderr, "Chainforge: rblist/rblist_PM.dat missing\n");
        ++g_failures;
    }

    FillChain(&in);
    in.mode = 'x';
    Expect("Chainforge: mode x", build(&in), 80);

    FillChain(&in);
    /* Only the .hom set has been written, so the block mode finds no .blk file. */
    in.mode = '2';
    Expect("Chainforge: no block set", build(&in), 100);

    WriteText("base/chainforgeset/chainforgeset.hom", "PM 2 1 0 1 M\n");
    FillChain(&in);
    Expect("Chainforge: two units", build(&in), 101);

    /* The name check runs before a path is built from the name, so not even the log may appear.
       Otherwise "polymer/../x.log" would land in base/x.log. */
    WriteText("base/chainforgeset/chainforgeset.hom", "../x 5 1 0 1 M\n");
    FillChain(&in);
    Expect("Chainforge: polymer named ../x", build(&in), 110);
    if (Exists("base/x.log") || Exists("base/x.mol") || Exists("base/rblist_x.dat")) {
        fprintf(stderr, "Chainforge: a file was written outside its folder\n");
        ++g_failures;
    }

    /* The valid set has to be restored, because it is read before the connection list and its
       refusal would hide the code 200. */
    WriteText("base/chainforgeset/chainforgeset.hom", "PM 5 1 0 1 M\n");
    FillChain(&in);
    snprintf(in.connectionListFile, sizeof in.connectionListFile, "none.txt");
    Expect("Chainforge: no connection list", build(&in), 200);

    FillChain(&in);
    /* Code 81 covers both a text field without a terminator and the null record tested next. */
    memset(in.baseFolder, 'x', sizeof in.baseFolder);
    Expect("Chainforge: unterminated base folder", build(&in), 81);

    Expect("Chainforge: no input record", build(NULL), 81);
}

/* Returns 2 for wrong usage, 1 for a failed setup or a failed check, and 0 otherwise. Failed
   checks are counted and do not stop the run, so one run reports them all. */
int main(int argc, char** argv)
{
    void* arborgen;
    void* chainforge;
    ArborgenFn buildDendrimer;
    ChainforgeFn buildChain;
    char* propane;

    if (argc != 4) {
        fprintf(stderr, "usage: %s <libArborgen.so> <libChainforge.so> <propane.mol>\n", argv[0]);
        return 2;
    }
    /* RTLD_NOW makes an unresolved function fail here and not in the middle of a build; RTLD_LOCAL
       keeps one library's symbols from being used to resolve the other's. */
    arborgen = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    chainforge = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!arborgen || !chainforge) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    *(void**)(&buildDendrimer) = dlsym(arborgen, "Arborgen");
    *(void**)(&buildChain) = dlsym(chainforge, "chainforgedll");
    if (!buildDendrimer || !buildChain) {
        fprintf(stderr, "dlsym: an entry point is missing\n");
        return 1;
    }
    propane = ReadAll(argv[3]);
    if (!propane) {
        fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }

    snprintf(g_root, sizeof g_root, "%s/velt-builder-host-XXXXXX", getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    /* mkdtemp replaces the six X characters in place, so g_root holds the real folder name from
       here on; the folders and files are made only afterwards. */
    if (!mkdtemp(g_root)) {
        perror("mkdtemp");
        return 1;
    }
    MakeFolders();
    WriteText("mol/core.mol", propane);
    WriteText("mol/dendron.mol", propane);
    WriteText("mol/surface.mol", propane);
    /* Opens but does not read as a molecule, which sets the unreadable core (501) apart from the
       missing one (500). */
    WriteText("mol/broken.mol", "\n\n\n\n\nbroken 3\n");

    RunArborgen(buildDendrimer);
    RunChainforge(buildChain, propane);

    free(propane);
    /* FTW_DEPTH visits a folder after its contents, so it is empty when its turn comes; FTW_PHYS
       does not follow symbolic links out of the tree. */
    nftw(g_root, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    dlclose(chainforge);
    dlclose(arborgen);
    if (g_failures)
        fprintf(stderr, "%d failures\n", g_failures);
    return g_failures ? 1 : 0;
}
