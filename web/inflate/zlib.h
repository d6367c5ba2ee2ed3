#pragma once
// The web build's stand-in for zlib: the one call the packed assets use
// (assets/packed_asset.cpp), with zlib's names, types and result values,
// answered by our own inflater (inflate.h).
#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Bytef;
typedef unsigned long uLong;
typedef uLong uLongf;

#define Z_OK 0
#define Z_DATA_ERROR (-3)
#define Z_MEM_ERROR (-4)
#define Z_BUF_ERROR (-5)

// Inflates the zlib stream `source` into `dest`, which holds *destLen bytes;
// *destLen becomes the bytes produced. Z_BUF_ERROR when they do not fit,
// Z_DATA_ERROR for a damaged or incomplete stream.
int uncompress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen);

#ifdef __cplusplus
}
#endif
