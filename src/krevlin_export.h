/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file krevlin_export.h
 * @brief Export and linkage macros shared by every public header.
 *
 * The library is built with hidden visibility; KREVLIN_API marks the functions
 * of the interface. KREVLIN_NOEXCEPT states to C++ callers that no exception
 * leaves a library function; it expands to nothing in C.
 */
#ifndef KREVLIN_EXPORT_H
#define KREVLIN_EXPORT_H

#if defined(_WIN32)
#  define KREVLIN_API
#elif defined(__GNUC__) || defined(__clang__)
#  define KREVLIN_API __attribute__((visibility("default")))
#else
#  define KREVLIN_API
#endif

#ifdef __cplusplus
#  define KREVLIN_NOEXCEPT noexcept
#else
#  define KREVLIN_NOEXCEPT
#endif

#endif /* KREVLIN_EXPORT_H */
