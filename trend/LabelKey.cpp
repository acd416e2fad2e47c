/*
 * Derives a 16-byte key from a serial number and XORs stored labels with it; LabelText then cuts
 * the result at its first zero byte.
 */
#include "trend/LabelKey.h"

#include <algorithm>
#include <cstring>
#include <openssl/evp.h>

#include "platform/Diag.h"

bool MakeLabelKey(const std::string& strSerial, LabelKey& key)
{
    key.fill(0);
    unsigned char abyInput[10] = {};
    // strlen stops at an embedded NUL, which size() would count. "SN12" gives four characters and
    // six zero bytes, and all ten bytes are hashed.
    const std::size_t nLen = std::min<std::size_t>(std::strlen(strSerial.c_str()), sizeof abyInput);
    std::memcpy(abyInput, strSerial.data(), nLen);

    unsigned int nDigest = 0;
    unsigned char abyDigest[EVP_MAX_MD_SIZE];
    EVP_MD_CTX* pCtx = EVP_MD_CTX_new();
    const bool bOk = pCtx != nullptr && EVP_DigestInit_ex(pCtx, EVP_md5(), nullptr) == 1 &&
                     EVP_DigestUpdate(pCtx, abyInput, sizeof abyInput) == 1 &&
                     EVP_DigestFinal_ex(pCtx, abyDigest, &nDigest) == 1 && nDigest == kLabelKeySize;
    // EVP_MD_CTX_free accepts null, so a failed allocation needs no branch of its own.
    EVP_MD_CTX_free(pCtx);
    if (!bOk) {
        DiagWrite("Label key: MD5 digest not available\n");
        return false;
    }
    std::memcpy(key.data(), abyDigest, kLabelKeySize);
    return true;
}

LabelBytes DescrambleLabel(const LabelKey& key, const unsigned char* pLabel)
{
    LabelBytes out{};
    for (std::size_t i = 0; i < kLabelSize; ++i) {
        out[i] = static_cast<unsigned char>(key[i % kLabelKeySize] ^ pLabel[i]);
        if (out[i] == 0) {
            break;
        }
    }
    return out;
}

std::string LabelText(const LabelBytes& label)
{
    std::size_t n = 0;
    // A label that fills all 80 bytes has no terminator, so the size bound ends the loop.
    while (n < label.size() && label[n] != 0) {
        ++n;
    }
    return std::string(reinterpret_cast<const char*>(label.data()), n);
}
