// Throwaway certificate authorities and server certificates for TLS tests, made with the
// openssl tool in a folder of the test's own (EC P-256 keys, so it takes milliseconds).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vortana::test {

struct TestPki {
    std::string ca;                       // the authority that signed both server certificates
    std::string other_ca;                 // an unrelated authority
    std::string server_cert, server_key;  // for 127.0.0.1 and localhost
    std::string wrong_name_cert, wrong_name_key;  // signed by `ca`, for another host only
    bool ok = false;
};

inline TestPki make_test_pki(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    const auto at = [&dir](const std::string& name) { return (dir / name).string(); };
    const auto run = [](const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    };
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const auto make_ca = [&](const std::string& name) {
        return run("openssl req -x509" + key + " -keyout '" + at(name + ".key") + "' -out '" +
                   at(name + ".pem") + "' -days 2 -subj '/CN=" + name +
                   "' -addext basicConstraints=critical,CA:TRUE"
                   " -addext keyUsage=critical,keyCertSign,cRLSign");
    };
    const auto make_server = [&](const std::string& name, const std::string& alt_names) {
        {
            std::ofstream ext(at(name + ".ext"));
            ext << "subjectAltName=" << alt_names << "\nbasicConstraints=CA:FALSE\n"
                << "extendedKeyUsage=serverAuth\n";
        }
        return run("openssl req" + key + " -keyout '" + at(name + ".key") + "' -out '" +
                   at(name + ".csr") + "' -subj '/CN=" + name + "'") &&
               run("openssl x509 -req -in '" + at(name + ".csr") + "' -CA '" + at("ca.pem") +
                   "' -CAkey '" + at("ca.key") + "' -CAcreateserial -days 2 -out '" +
                   at(name + ".pem") + "' -extfile '" + at(name + ".ext") + "'");
    };
    TestPki pki;
    pki.ok = make_ca("ca") && make_ca("other_ca") &&
             make_server("server", "DNS:localhost,IP:127.0.0.1") &&
             make_server("wrong_name", "DNS:elsewhere.invalid");
    pki.ca = at("ca.pem");
    pki.other_ca = at("other_ca.pem");
    pki.server_cert = at("server.pem");
    pki.server_key = at("server.key");
    pki.wrong_name_cert = at("wrong_name.pem");
    pki.wrong_name_key = at("wrong_name.key");
    return pki;
}

}  // namespace vortana::test
