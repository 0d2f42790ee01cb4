/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/local_time.h - the text of getSystemTime for a given calendar time.
 *
 * Internal: not installed, not exported. Split out of getSystemTime so that
 * the text of a time the runtime cannot convert can be tested.
 */
#ifndef KREVLIN_DETAIL_LOCAL_TIME_H
#define KREVLIN_DETAIL_LOCAL_TIME_H

#include <ctime>

namespace krevlin {
namespace detail {

/** The text getSystemTime gives when the local time cannot be formed. */
constexpr char kUnknownTimeText[] = "??? ??? ?? ??:??:?? ????\n";

/**
 * asctime's text of the local time of t (in the runtime's storage), or, when
 * that conversion fails or would not give 24 characters and a newline (a year
 * outside 1000..9999), kUnknownTimeText copied into the library's own storage.
 */
char *local_time_text(std::time_t t) noexcept;

/** kUnknownTimeText, copied afresh into the library's own storage. */
char *unknown_time_text() noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_LOCAL_TIME_H */
