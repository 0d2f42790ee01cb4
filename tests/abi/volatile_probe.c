/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * volatile_probe.c - one field's qualifier, compiled by volatile_probe.cmake
 * with PROBE_RECORD, PROBE_FIELD, PROBE_TYPE and PROBE_QUALIFIER defined.
 */
#include "all_public_headers.h"

#include <stdint.h>

void krevlin_volatile_probe(PROBE_RECORD *r);

void krevlin_volatile_probe(PROBE_RECORD *r)
{
    PROBE_QUALIFIER PROBE_TYPE *p = &r->PROBE_FIELD;
    (void)p;
}
