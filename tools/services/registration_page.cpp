/*
 * Supplies the registration page, its script and its style as text. The HTML is assembled once
 * from the account rule constants, while script and style are fixed literals. The three depend on
 * each other by name: the page loads "/register.js" and "/register.css", the script finds its
 * elements by id, and the style matches class names set by the other two. Renaming an id or a
 * class in one of them means changing the others as well.
 */
#include "registration_page.hpp"

#include "account_rules.hpp"

namespace vortana::services_host {

namespace {

// Splices the limits between raw string pieces: each piece closes, a number is appended, and the
// next one opens. The rules list and the input attributes draw on the same strings, so the limits
// shown and the limits the browser applies to the name stay equal.
std::string build_html() {
    const std::string name_min = std::to_string(USERNAME_MIN_CHARS);
    const std::string name_max = std::to_string(USERNAME_MAX_CHARS);
    const std::string pass_min = std::to_string(PASSWORD_MIN_BYTES);
    // Used in the rules text alone. This limit counts bytes, whereas a maxlength attribute would
    // count UTF-16 units: "ş" is one unit but two bytes in UTF-8. A password that is too long is
    // therefore reported through the server's error code.
    const std::string pass_max = std::to_string(PASSWORD_MAX_BYTES);
    return R"html(<!DOCTYPE html>
<html lang="tr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>VORTANA · Üyelik</title>
<link rel="stylesheet" href="/register.css">
<script src="/register.js" defer></script>
</head>
<body>
<main>
<h1>VORTANA</h1>
<section id="uyelik">
<h2>Üyelik</h2>
<p>Oyunda giriş yapmak için bir hesap açın.</p>
<ul class="rules">
<li>Kullanıcı adı )html" +
           name_min + " ile " + name_max +
           R"html( karakter arasında olmalı; baştaki ve sondaki boşluklar silinir, denetim karakterleri kullanılamaz.</li>
<li>Büyük ve küçük harf ayrımı yapılmaz: aynı ad başka bir hesapta varsa kullanılamaz.</li>
<li>Şifre )html" +
           pass_min + " ile " + pass_max +
           R"html( bayt arasında olmalı.</li>
</ul>
<form id="register-form" autocomplete="on">
<label>Kullanıcı adı <input id="username" name="username" type="text" required minlength=")html" +
           name_min + "\" maxlength=\"" + name_max + R"html(" autocomplete="username"></label>
<label>Şifre <input id="password" name="password" type="password" required minlength=")html" +
           pass_min + "\" autocomplete=\"new-password\"></label>" + R"html(
<label>Şifre (tekrar) <input id="password2" name="password2" type="password" required autocomplete="new-password"></label>
<button type="submit">Hesap aç</button>
</form>
<p id="result" role="status" aria-live="polite"></p>
</section>
</main>
</body>
</html>
)html";
}

}  // namespace

const std::string& registration_page_html() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls copy nothing.
    static const std::string html = build_html();
    return html;
}

// The submit handler compares the two passwords before it sends anything, then posts the trimmed
// name and the password as JSON. An error code in the reply picks its sentence from MESSAGES, and
// an unknown code falls back to a general one. A failed request, a redirect or a reply that is not
// JSON throws and ends in the connection message. The name is shown through textContent, so markup
// in it stays plain text.
std::string_view registration_page_script() {
    return R"js("use strict";
const MESSAGES = {
  username_taken: "Bu kullanıcı adı alınmış. Başka bir ad seçin.",
  username_too_short: "Kullanıcı adı çok kısa.",
  username_too_long: "Kullanıcı adı çok uzun.",
  username_invalid: "Kullanıcı adında kullanılamayan karakterler var.",
  password_too_short: "Şifre çok kısa.",
  password_too_long: "Şifre çok uzun.",
  too_many_requests: "Çok fazla deneme. Bir süre sonra tekrar deneyin.",
};
function show(text, good) {
  const out = document.getElementById("result");
  out.textContent = text;
  out.className = good ? "good" : "bad";
}
document.addEventListener("DOMContentLoaded", () => {
  const form = document.getElementById("register-form");
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const username = document.getElementById("username").value.trim();
    const password = document.getElementById("password").value;
    if (password !== document.getElementById("password2").value) {
      show("Şifreler aynı değil.", false);
      return;
    }
    try {
      const reply = await fetch("/api/index.php?action=register", {
        method: "POST",
        credentials: "same-origin",
        cache: "no-store",
        redirect: "error",
        headers: {"Content-Type": "application/json", "X-VG-Client": "vortana-web"},
        body: JSON.stringify({username, password}),
      });
      const data = await reply.json();
      if (data && data.ok === true) {
        form.reset();
        show("Hesap açıldı: " + data.user.username + ". Artık oyunda giriş yapabilirsiniz.", true);
      } else {
        show(MESSAGES[data && data.error] || "Hesap açılamadı. Biraz sonra yeniden deneyin.", false);
      }
    } catch (e) {
      show("Sunucuya ulaşılamadı. Bağlantınızı kontrol edip yeniden deneyin.", false);
    }
  });
});
)js";
}

// `.good` and `.bad` are the classes the script's show() puts on the result line; `.rules` is the
// list in the HTML.
std::string_view registration_page_style() {
    return R"css(body { font-family: sans-serif; background: #0b1020; color: #e6ecff; margin: 0; }
main { max-width: 32rem; margin: 3rem auto; padding: 0 1rem; }
h1 { letter-spacing: 0.3em; }
label { display: block; margin: 0.8rem 0; }
input { display: block; width: 100%; padding: 0.5rem; margin-top: 0.3rem; box-sizing: border-box; }
button { padding: 0.6rem 1.4rem; margin-top: 0.6rem; }
.rules { color: #b8c4e6; }
.good { color: #7fe08a; }
.bad { color: #ff8a80; }
)css";
}

}  // namespace vortana::services_host
