/* SPDX-License-Identifier: MIT */
/* The check on the desktop library: the text every board must print. */
#include <stdio.h>
#include <stdlib.h>

#include "target.h"

void target_start(void) {}

void target_write(const char* text)
{
    fputs(text, stdout);
}

uint32_t target_count(void)
{
    return 0;
}

uint32_t target_elapsed(uint32_t start, uint32_t end)
{
    return end - start;
}

void target_stop(int status)
{
    fflush(stdout);
    exit(status);
}
