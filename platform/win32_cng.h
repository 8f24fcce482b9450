// The CNG hash calls (bcrypt.dll) that the stream hashes use, beside win32.h: on Windows the
// SDK's <bcrypt.h>; on Linux the documented names, values and signatures of exactly that
// subset, implemented in platform/linux/bcrypt.cpp. Only the code that hashes includes it.
#pragma once

#include "platform/win32.h"

#if defined(_WIN32)

#include <bcrypt.h>

// The NTSTATUS values the calls return, which the SDK keeps in <ntstatus.h> (whose other names
// clash with <windows.h>).
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS static_cast<NTSTATUS>(0x00000000L)
#endif
#ifndef STATUS_INVALID_HANDLE
#define STATUS_INVALID_HANDLE static_cast<NTSTATUS>(0xC0000008L)
#endif
#ifndef STATUS_INVALID_PARAMETER
#define STATUS_INVALID_PARAMETER static_cast<NTSTATUS>(0xC000000DL)
#endif
#ifndef STATUS_NOT_FOUND
#define STATUS_NOT_FOUND static_cast<NTSTATUS>(0xC0000225L)
#endif

#else

// ---------------------------------------------------------------------------------------------
// Hashing: the CNG hash calls for MD5, SHA-1 and SHA-256 (no HMAC, no other algorithm).
// ---------------------------------------------------------------------------------------------
using BCRYPT_HANDLE = void*;
using BCRYPT_ALG_HANDLE = void*;
using BCRYPT_HASH_HANDLE = void*;
using UCHAR = unsigned char;
using PUCHAR = UCHAR*;

#define BCRYPT_MD5_ALGORITHM L"MD5"
#define BCRYPT_SHA1_ALGORITHM L"SHA1"
#define BCRYPT_SHA256_ALGORITHM L"SHA256"
#define BCRYPT_HASH_LENGTH L"HashDigestLength"
#define BCRYPT_SUCCESS(Status) (static_cast<NTSTATUS>(Status) >= 0)

#define STATUS_INVALID_HANDLE static_cast<NTSTATUS>(0xC0000008L)
#define STATUS_INVALID_PARAMETER static_cast<NTSTATUS>(0xC000000DL)
#define STATUS_NO_MEMORY static_cast<NTSTATUS>(0xC0000017L)
#define STATUS_BUFFER_TOO_SMALL static_cast<NTSTATUS>(0xC0000023L)
#define STATUS_NOT_SUPPORTED static_cast<NTSTATUS>(0xC00000BBL)
#define STATUS_NOT_FOUND static_cast<NTSTATUS>(0xC0000225L)

extern "C" {
// hashing (bcrypt.cpp)
NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* phAlgorithm, LPCWSTR pszAlgId,
                                     LPCWSTR pszImplementation, ULONG dwFlags);
NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm, ULONG dwFlags);
NTSTATUS BCryptGetProperty(BCRYPT_HANDLE hObject, LPCWSTR pszProperty, PUCHAR pbOutput,
                           ULONG cbOutput, ULONG* pcbResult, ULONG dwFlags);
NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE hAlgorithm, BCRYPT_HASH_HANDLE* phHash,
                          PUCHAR pbHashObject, ULONG cbHashObject, PUCHAR pbSecret,
                          ULONG cbSecret, ULONG dwFlags);
NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE hHash, PUCHAR pbInput, ULONG cbInput, ULONG dwFlags);
NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput,
                          ULONG dwFlags);
NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash);
}  // extern "C"

#endif
