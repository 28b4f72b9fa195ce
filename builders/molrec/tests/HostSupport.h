/* What the builders' C hosts share: a scratch folder, files below it and
 * the count of failed expectations. Include once, in the host's one
 * source file, after defining _XOPEN_SOURCE.
 */
#ifndef VELT_BUILDER_HOST_SUPPORT_H
#define VELT_BUILDER_HOST_SUPPORT_H

#include <ftw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static char g_root[256];
static int g_failures;

/* The formatted part is limited to 511 characters and the joined path to size - 1; vsnprintf and
   snprintf cut what is longer without a sign to the caller. */
static inline void Path(char* out, size_t size, const char* format, ...)
{
    char relative[512];
    va_list args;
    va_start(args, format);
    vsnprintf(relative, sizeof relative, format, args);
    va_end(args);
    snprintf(out, size, "%s/%s", g_root, relative);
}

static inline int WriteText(const char* relative, const char* text)
{
    char path[1024];
    FILE* f;
    Path(path, sizeof path, "%s", relative);
    f = fopen(path, "wb");
    if (!f)
        return 0;
    fputs(text, f);
    /* fclose flushes the buffered text, so a disk error that appears only then still makes the
       result 0. */
    return fclose(f) == 0;
}

/* Takes a full path as made by Path, not one relative to g_root as WriteText and Exists do. The
   caller frees the result; NULL means the open, the allocation or the read failed. */
static inline char* ReadAll(const char* path)
{
    FILE* f = fopen(path, "rb");
    long size;
    char* text;
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fseek(f, 0, SEEK_SET);
    /* One byte more than the file holds, for the zero that ends the text. */
    text = malloc((size_t)size + 1);
    if (text && fread(text, 1, (size_t)size, f) != (size_t)size) {
        free(text);
        text = NULL;
    }
    if (text)
        text[size] = 0;
    fclose(f);
    return text;
}

static inline int Exists(const char* relative)
{
    char path[1024];
    struct stat st;
    Path(path, sizeof path, "%s", relative);
    return stat(path, &st) == 0;
}

/* A mismatch is counted in g_failures and the host runs on, so one run can report several. */
static inline void Expect(const char* what, int got, int expected)
{
    if (got != expected) {
        fprintf(stderr, "%s: returned %d, expected %d\n", what, got, expected);
        ++g_failures;
    } else {
        printf("%s: %d\n", what, got);
    }
}

/* Has the signature of an nftw callback. remove deletes a folder only when it is empty, so the
   walk must visit children before their folder (FTW_DEPTH); a nonzero result ends the walk. */
static inline int RemoveEntry(const char* path, const struct stat* st, int flag, struct FTW* ftw)
{
    (void)st;
    (void)flag;
    (void)ftw;
    return remove(path);
}

#endif
