#pragma once
// Certificate authorities and server certificates made at test time with OpenSSL, as PEM texts.
#include <string>

namespace vnwt::test {

struct Pem {
    std::string certificate;
    std::string key;
};

// A self-signed authority with the given common name.
Pem MakeAuthority(std::string const& commonName);
// A server certificate for the given subjectAltName text (e.g. "DNS:localhost,IP:127.0.0.1"),
// signed by the authority.
Pem MakeServerCertificate(Pem const& authority, std::string const& altNames);

} // namespace vnwt::test
