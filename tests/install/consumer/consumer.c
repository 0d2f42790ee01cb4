/* SPDX-License-Identifier: BSD-3-Clause */
/* A caller's program built against the installed library. */
#include <stdio.h>
#include <string.h>

#include "MEMM_buffer_operation.h"
#include "MATH_required_interface.h"
#include "KREV_version.h"
#include "krevlin_version.h"

int main(void)
{
    double *buf = NULL;
    double ramp[4];
    int i;
    if (MATH_buffer_create(&buf, 4) != 0) {
        return 1;
    }
    if (MEMM_buffer_init(ramp, 1.0, 0.5, NULL, 4, 1) != 0 ||
        MATH_buffer_copy(buf, ramp, 4) != 0) {
        return 2;
    }
    for (i = 0; i < 4; ++i) {
        if (buf[i] != 1.0 + 0.5 * i) {
            return 3;
        }
    }
    if (MATH_buffer_delete(&buf) != 0 || buf != NULL) {
        return 4;
    }
    /* The generated header and the library loaded give one version. */
    if (strcmp(KREV_version(), KREVLIN_VERSION_STRING) != 0) {
        return 5;
    }
    printf("consumer ok (Krevlin %s)\n", KREV_version());
    return 0;
}
