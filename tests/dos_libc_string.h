// The DOS build's string functions (dos/libc/string.cpp) compiled for the host under names of
// their own, dos_ and the C name, so that tests can hold them against the host's.
#pragma once

#include <cstddef>

extern "C" {
void *dos_memcpy(void *to, const void *from, size_t size);
void *dos_memmove(void *to, const void *from, size_t size);
void *dos_memset(void *to, int value, size_t size);
int dos_memcmp(const void *a, const void *b, size_t size);
}
void *dos_memchr(const void *data, int value, size_t size);
size_t dos_strlen(const char *text);
int dos_strcmp(const char *a, const char *b);
int dos_strncmp(const char *a, const char *b, size_t size);
char *dos_strcpy(char *to, const char *from);
char *dos_strncpy(char *to, const char *from, size_t size);
char *dos_strcat(char *to, const char *from);
char *dos_strncat(char *to, const char *from, size_t size);
char *dos_strchr(const char *text, int character);
char *dos_strrchr(const char *text, int character);
char *dos_strstr(const char *text, const char *part);
size_t dos_strspn(const char *text, const char *accept);
size_t dos_strcspn(const char *text, const char *reject);
char *dos_strpbrk(const char *text, const char *accept);
