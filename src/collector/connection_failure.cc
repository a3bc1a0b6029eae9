/*
 * Maps a numeric failure code to a short phrase in the program's text, and appends that phrase to
 * a status text whose leading status number is in the 700s. Other statuses, codes without a phrase
 * and the body-read-failed status pass through unchanged. ProxyAsServer puts a fixed label in
 * front of a proxy server's text.
 */
#include "collector/connection_failure.h"

#include "web/status_code.h"
#include "web/web_request.h"

namespace feed {

// Two codes share one phrase; a code without an entry gives an empty view, which
// WithConnectionFailure reads as nothing to add.
std::string_view ConnectionFailureWords(uint32_t code) {
  switch (code) {
    case 12037:  // "证书不在有效期内"
      return "\xD6\xA4\xCA\xE9\xB2\xBB\xD4\xDA\xD3\xD0\xD0\xA7\xC6\xDA\xC4\xDA";
    case 12038:  // "证书与主机名不符"
      return "\xD6\xA4\xCA\xE9\xD3\xEB\xD6\xF7\xBB\xFA\xC3\xFB\xB2\xBB\xB7\xFB";
    case 12045:  // "证书不受信任"
      return "\xD6\xA4\xCA\xE9\xB2\xBB\xCA\xDC\xD0\xC5\xC8\xCE";
    case 12169:  // "证书无效"
      return "\xD6\xA4\xCA\xE9\xCE\xDE\xD0\xA7";
    case 12170:  // "证书已被吊销"
      return "\xD6\xA4\xCA\xE9\xD2\xD1\xB1\xBB\xB5\xF5\xCF\xFA";
    case 12057:  // "无法检查证书是否被吊销"
      return "\xCE\xDE\xB7\xA8\xBC\xEC\xB2\xE9\xD6\xA4\xCA\xE9\xCA\xC7\xB7\xF1"
             "\xB1\xBB\xB5\xF5\xCF\xFA";
    case 12175:  // "证书未通过检查"
      return "\xD6\xA4\xCA\xE9\xCE\xB4\xCD\xA8\xB9\xFD\xBC\xEC\xB2\xE9";
    case 12157:  // "安全连接失败，证书不受信任或与主机名不符"
      return "\xB0\xB2\xC8\xAB\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC\xA3\xAC\xD6\xA4"
             "\xCA\xE9\xB2\xBB\xCA\xDC\xD0\xC5\xC8\xCE\xBB\xF2\xD3\xEB\xD6\xF7"
             "\xBB\xFA\xC3\xFB\xB2\xBB\xB7\xFB";
    case 12007:  // "主机名无法解析"
      return "\xD6\xF7\xBB\xFA\xC3\xFB\xCE\xDE\xB7\xA8\xBD\xE2\xCE\xF6";
    case 12029:
    case 10061:  // "无法连接"
      return "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3";
    case 407:  // "代理要求用户名和密码"
      return "\xB4\xFA\xC0\xED\xD2\xAA\xC7\xF3\xD3\xC3\xBB\xA7\xC3\xFB\xBA\xCD"
             "\xC3\xDC\xC2\xEB";
    default:
      return std::string_view();
  }
}

Text WithConnectionFailure(const Text& statusText, uint32_t code) {
  std::string_view status = statusText.view();
  std::string_view words = ConnectionFailureWords(code);
  std::optional<int> status_code = LeadingStatus(status);
  // Any one of these conditions returns the status unchanged; otherwise the result is the status,
  // ": " and the phrase.
  if (words.empty() || !status_code || *status_code / 100 != 7 || status.size() < 4 ||
      statusText == Text(kBodyReadFailedStatus)) {
    return statusText;
  }
  return ConcatText(statusText, ": ", Text(words));
}

Text ProxyAsServer(const Text& proxyServer) {
  // The label and a space go before the server text.
  return ConcatText("\xB4\xFA\xC0\xED ", proxyServer);  // "代理 "
}

}  // namespace feed
