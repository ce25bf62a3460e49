/* A native module for the callnative tests: Echo returns its text upper-cased
   in memory the engine must hand back through Delete. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

__attribute__((visibility("default"))) char* Echo(const char* text)
{
    size_t length = strlen(text);
    char* copy = malloc(length + 1);
    if (!copy)
        return NULL;
    for (size_t i = 0; i <= length; ++i)
        copy[i] = (char)toupper((unsigned char)text[i]);
    return copy;
}

__attribute__((visibility("default"))) const char* Nothing(const char* text)
{
    (void)text;
    return NULL;
}

__attribute__((visibility("default"))) void Delete(char* text)
{
    free(text);
}
