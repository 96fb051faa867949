#pragma once
#include <QByteArray>
#include <QString>

// Protected storage of secrets (FTP passwords of projects, the proxy password, a user-set archive
// key). A secret is never written in the clear: it is sealed with AES-256-GCM under a random per-user
// key and stored as "enc1:" followed by Base64 of nonce (12 bytes), ciphertext and tag (16 bytes).
// The key lives in a file of its own (mode 0600) in the per-user data folder, so a project file that
// is copied to another user or machine carries no readable password.
//
// A stored value without the "enc1:" prefix is clear text written by older versions; it is read as it
// stands so those files still load, and is written back protected.
//
// Nothing here logs or formats a secret: error texts name only what failed.
namespace qfSecrets {

// The marker of the protected form.
inline constexpr char Prefix[] = "enc1:";

// Location of the key file. The start-up sets "secrets.key" in the data folder; tests (and anything
// that keeps its secrets elsewhere) set their own. Empty: no key file, nothing can be sealed or
// opened. Changing the location drops the key held in memory.
void SetKeyFile(const QString& path);
QString KeyFile();

// Whether a stored value is in the protected form.
bool IsProtected(const QString& stored);

// Seals `clear`. An empty secret is stored as an empty value (there is nothing to hide, and a project
// without FTP data then needs no key file). The key file is created on first use. On failure the
// result is false, `stored` is empty and `error` (when given) says what failed.
bool Protect(const QString& clear, QString& stored, QString* error = nullptr);

// Opens a stored value. A value without the prefix is clear text and comes back unchanged. A protected
// value that cannot be opened (other key file, damaged or altered text, no key file) gives false with
// an empty `clear` and a reason in `error`; it never throws.
bool Unprotect(const QString& stored, QString& clear, QString* error = nullptr);

// Convenience forms: the value, or an empty string on failure.
QString ProtectedOrEmpty(const QString& clear, QString* error = nullptr);
QString UnprotectedOrEmpty(const QString& stored, QString* error = nullptr);

} // namespace qfSecrets
