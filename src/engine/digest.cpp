/*
 * Computes MD5 and SHA-1 digests of memory or files through OpenSSL and writes them as text. The
 * public digest functions only pick the algorithm; ofData() and ofFile() feed the bytes in, and
 * both end in finish(), which passes the raw result to hex().
 */
#include "engine/digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace engine::digest {
namespace {

using Ctx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Ends the digest, so the context takes no more data after this. len becomes 16 for MD5 and 20 for
// SHA-1, giving 32 or 40 digits.
std::string finish(EVP_MD_CTX* ctx) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    return hex(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string ofData(const EVP_MD* type, std::string_view data) {
    Ctx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), type, nullptr);
    EVP_DigestUpdate(ctx.get(), data.data(), data.size());
    return finish(ctx.get());
}

std::optional<std::string> ofFile(const EVP_MD* type, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Ctx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), type, nullptr);
    char buf[65536];
    // A short last read fails but still leaves bytes: a file of 70000 gives 65536, then 4464,
    // which the gcount test lets in.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(in.gcount()));
        if (!in) break;
    }
    if (in.bad()) return std::nullopt;
    return finish(ctx.get());
}

}  // namespace

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that bytes from 128 up do not give a negative index.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string md5Hex(std::string_view data) { return ofData(EVP_md5(), data); }
std::string sha1Hex(std::string_view data) { return ofData(EVP_sha1(), data); }
std::optional<std::string> fileMd5Hex(const std::string& path) { return ofFile(EVP_md5(), path); }
std::optional<std::string> fileSha1Hex(const std::string& path) { return ofFile(EVP_sha1(), path); }

}  // namespace engine::digest
