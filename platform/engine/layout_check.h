#pragma once

#include <stddef.h>

/* The engine reads its records by position, so their layouts are checked wherever they are compiled. */
#ifdef __cplusplus
#define TV_CHECK(name, condition) static_assert(condition, #name)
#else
#define TV_CHECK(name, condition) typedef char tv_check_##name[(condition) ? 1 : -1]
#endif

#define TV_CHECK_SIZE(Record, bytes) TV_CHECK(Record##_size, sizeof(Record) == (bytes))
#define TV_CHECK_OFFSET(Record, field, bytes) TV_CHECK(Record##_##field, offsetof(Record, field) == (bytes))
