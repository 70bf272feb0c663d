/*
 * Defines the integer, float and truth-value names for the engine.
 */
#ifndef BOO_TYPES_H
#define BOO_TYPES_H

// Fixed-width names used in every engine signature.
#include <cstdint>

// A plain int, so BOOL and bool overloads are distinct.
typedef int BOOL;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef float FLOAT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#endif
