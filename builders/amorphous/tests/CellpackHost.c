/* A host written in C that loads Cellpack with dlopen, as the main program
 * does, and checks that every outcome comes back as a returned code and
 * that the six callbacks answer.
 *
 * Usage: CellpackHost <libCellpack.so> <propane.mol>
 */
#define _XOPEN_SOURCE 700
#include "Cellpack.h"
#include "HostSupport.h"

#include <dlfcn.h>
#include <unistd.h>

/* Sets up a throwaway folder tree with one propane chain, looks up the library's entry points by
   name, then runs ab on a good input and on cases with one thing wrong each. The cases share one
   input file and one tree, so their order matters. Exit status 2 means the setup failed before any
   check, 1 a failed check. */
typedef int (*AbFn)(const char*, const char*);
typedef void (*VoidFn)(void);
typedef int (*IntFn)(void);

/* Appends the kind line, two PR chains, to the seven fields. The CRLF ends and the folder's
   closing backslash give ab a Windows-style input. */
static void WriteInput(const char* fields)
{
    char text[2048];
    snprintf(text, sizeof text, "%s\r\nPR 2 %s/polymer\\\r\n", fields, g_root);
    WriteText("work/ql.aci", text);
}

int main(int argc, char** argv)
{
    void* lib;
    AbFn ab;
    char work[512], path[1024];
    char *first, *second, *molecule;
    static const char* const voids[] = {"setmaxstep", "setcurrstep", "ondatachange", "ondataremain"};
    static const char* const ints[] = {"iscanceled", "isdisplayed"};
    size_t i;

    if (argc != 3) {
        fprintf(stderr, "usage: CellpackHost <libCellpack.so> <propane.mol>\n");
        return 2;
    }
    snprintf(g_root, sizeof g_root, "%s/velt-cellpack-host-XXXXXX", getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    if (!mkdtemp(g_root))
        return 2;
    molecule = ReadAll(argv[2]);
    if (!molecule)
        return 2;
    {
        static const char* const folders[] = {"work", "work/tmp", "polymer", "rblist"};
        for (i = 0; i < 4; ++i) {
            Path(path, sizeof path, "%s", folders[i]);
            mkdir(path, 0700);
        }
    }
    WriteText("polymer/PR.mol", molecule);
    free(molecule);
    /* One entry of type B; its last two numbers name bonded atoms, and 11 and 10 lie within
       propane's 11 atoms. */
    WriteText("rblist/rblist_PR.dat", "   1\n    2    3 B   11   10\n");

    /* RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a call. */
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    ab = (AbFn)dlsym(lib, "ab");
    if (!ab) {
        fprintf(stderr, "no ab\n");
        return 2;
    }
    for (i = 0; i < 4; ++i) {
        VoidFn fn = (VoidFn)dlsym(lib, voids[i]);
        if (!fn) {
            fprintf(stderr, "no %s\n", voids[i]);
            ++g_failures;
        } else {
            fn();
        }
    }
    for (i = 0; i < 2; ++i) {
        IntFn fn = (IntFn)dlsym(lib, ints[i]);
        /* A missing symbol counts as -1, so it fails the same comparison as a wrong answer. */
        Expect(ints[i], fn ? fn() : -1, 0);
    }

    snprintf(work, sizeof work, "%s/work\\", g_root);
    /* In order: 300 K, 0.1 g/cm³, two cells, four rotation states, a and b of 10 Å, one kind. Two
       cells give acell_a and acell_b. */
    WriteInput("300\r\n0.1\r\n2\r\n4\r\n10\r\n10\r\n1");
    Expect("ab: two cells of two propane chains", ab("/unused/", work), 0);
    Path(path, sizeof path, "work/tmp/acell_b.bdl");
    /* Read before the second call, which writes to the same path. */
    first = ReadAll(path);
    Expect("ab: a second call", ab("/unused/", work), 0);
    second = ReadAll(path);
    Expect("ab: both calls write the same second cell", first && second && strcmp(first, second) == 0, 1);
    free(first);
    free(second);

    WriteInput("300\r\n0.1\r\n1\r\n7\r\n10\r\n10\r\n1");
    Expect("ab: seven states", ab("/unused/", work), 109);
    /* Back to four states, so the codes below come from the folders and files alone. */
    WriteInput("300\r\n0.1\r\n1\r\n4\r\n10\r\n10\r\n1");
    Path(path, sizeof path, "rblist/rblist_PR.dat");
    {
        char moved[1024];
        Path(moved, sizeof moved, "rblist/moved.dat");
        rename(path, moved);
        Expect("ab: no rotatable-bond list", ab("/unused/", work), 51);
        /* Put back so that the next case lacks only its tmp folder. */
        rename(moved, path);
    }
    Path(path, sizeof path, "work/tmp");
    /* FTW_DEPTH visits a folder's contents before the folder, which must be empty to be removed. */
    nftw(path, RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    Expect("ab: no tmp folder", ab("/unused/", work), 180);
    Expect("ab: no work folder", ab("/unused/", NULL), 123);

    nftw(g_root, RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    dlclose(lib);
    return g_failures ? 1 : 0;
}
