// The DOS build's string functions under the names of dos_libc_string.h: the host's header is
// read first, then every C name is renamed for the library's own source.
#include <cstring>

#include "dos_libc_string.h"

#define memcpy dos_memcpy
#define memmove dos_memmove
#define memset dos_memset
#define memcmp dos_memcmp
#define memchr dos_memchr
#define strlen dos_strlen
#define strcmp dos_strcmp
#define strncmp dos_strncmp
#define strcpy dos_strcpy
#define strncpy dos_strncpy
#define strcat dos_strcat
#define strncat dos_strncat
#define strchr dos_strchr
#define strrchr dos_strrchr
#define strstr dos_strstr
#define strspn dos_strspn
#define strcspn dos_strcspn
#define strpbrk dos_strpbrk

#include "../dos/libc/string.cpp"
