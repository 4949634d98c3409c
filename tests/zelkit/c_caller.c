/* The plain functions as another program written in C sees them: through their header and the shared library. */
#include "zelkit_api.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    char text[] = "abc";
    char name[] = "cabinet";
    char *clear = text;
    char *armoured = text;
    int failures = 0;

    failures += Myupperstring(text) != 3 || strcmp(text, "ABC") != 0;
    failures += MyPos("abcabc", "ca") != 2;
    failures += decrypterMem2("sans armure", &clear, "") != -4 || clear != NULL;
    failures += crypterMem("x", &armoured, "cabinet", "", "", "") != -43 || armoured != NULL;
    failures += VerificationCRCClefs("/nonexistent/Clefs/cabinet.112") != -43;
    failures += ZELClefParDefaut("", name) != 0 || name[0] != '\0';
    failures += Tessarin2Verify("abc", "") != -404 || Tessarin2Verify(NULL, NULL) != -404;
    ZelcDisposePtr(NULL);

    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures != 0;
}
