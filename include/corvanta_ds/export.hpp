#pragma once

/// Marks what libcorvanta_ds.so exports; everything else is hidden.
#define CORVANTA_DS_API __attribute__((visibility("default")))
