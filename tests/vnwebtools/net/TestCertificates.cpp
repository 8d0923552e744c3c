/*
 * Builds throwaway P-256 keys and certificates with OpenSSL and hands them out as PEM text, so no
 * OpenSSL object outlives a call. An authority signs itself; a server certificate is signed with
 * the key parsed back from the authority's PEM. Both follow one order: common fields, issuer name,
 * extensions, then the signature, which covers what was set before it.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace vnwt::test {

namespace {

std::string KeyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // The null cipher writes the key unencrypted, which lets ReadKey load it without a password.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied out before BIO_free.
    long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

std::string CertificatePem(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

EVP_PKEY* ReadKey(std::string const& pem)
{
    // The BIO reads pem in place without a copy; the key returned is the caller's to free.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

X509* ReadCertificate(std::string const& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return certificate;
}

void AddExtension(X509* certificate, X509* issuer, int nid, char const* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Some values are worked out from these two certificates: "hash" from the subject's public
    // key, "keyid:always" from the issuer's key identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // -1 appends. X509_add_ext stores a copy, so the extension is still freed here.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* NewCertificate(EVP_PKEY* key, std::string const& commonName, long serial)
{
    X509* certificate = X509_new();
    // Version numbers count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Valid from an hour ago until 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<unsigned char const*>(commonName.c_str()), -1, -1, 0);
    return certificate;
}

} // namespace

Pem MakeAuthority(std::string const& commonName)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = NewCertificate(key, commonName, 1);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The keyid:always in MakeServerCertificate needs this identifier in the authority.
    AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    X509_sign(certificate, key, EVP_sha256());
    Pem pem{CertificatePem(certificate), KeyPem(key)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return pem;
}

Pem MakeServerCertificate(Pem const& authority, std::string const& altNames)
{
    EVP_PKEY* caKey = ReadKey(authority.key);
    X509* caCertificate = ReadCertificate(authority.certificate);
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = NewCertificate(key, "test server", 2);
    X509_set_issuer_name(certificate, X509_get_subject_name(caCertificate));
    AddExtension(certificate, caCertificate, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, caCertificate, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, caCertificate, NID_authority_key_identifier, "keyid:always");
    AddExtension(certificate, caCertificate, NID_subject_alt_name, altNames.c_str());
    // Signed with the authority's key, while the Pem returned carries the server's own new key.
    X509_sign(certificate, caKey, EVP_sha256());
    Pem pem{CertificatePem(certificate), KeyPem(key)};
    X509_free(certificate);
    X509_free(caCertificate);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return pem;
}

} // namespace vnwt::test
