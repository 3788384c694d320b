#ifndef OXINSTALLCOMMONUTILS_EXPORT_H
#define OXINSTALLCOMMONUTILS_EXPORT_H

// The library is built with hidden visibility; only names marked OXICU_API are
// part of the shared object's interface.
#if defined(OXICU_STATIC)
#define OXICU_API
#else
#define OXICU_API __attribute__((visibility("default")))
#endif

#endif  // OXINSTALLCOMMONUTILS_EXPORT_H
