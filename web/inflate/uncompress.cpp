/*
 * Puts the inflater behind zlib's uncompress signature, translating its status; *destLen is the
 * capacity going in and the bytes produced coming out.
 */
#include "web/inflate/zlib.h"

#include "web/inflate/inflate.h"

extern "C" int uncompress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen) {
  if (!destLen) return Z_BUF_ERROR;
  std::size_t written = 0;
  const inflater::Status s = inflater::InflateZlib(dest, *destLen, source, sourceLen, &written);
  *destLen = written;
  if (s == inflater::Status::Ok) return Z_OK;
  return s == inflater::Status::OutputFull ? Z_BUF_ERROR : Z_DATA_ERROR;
}
