// Why a connection failed, in the program's words, from the HTTP service's
// error number (HttpService::LastError): a certificate refused and why, a
// host name that does not resolve, a server or proxy that cannot be
// reached, a proxy that wants credentials.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_CONNECTION_FAILURE_H_
#define FEED_COLLECTOR_COLLECTOR_CONNECTION_FAILURE_H_

#include <cstdint>
#include <string_view>

#include "text/text_primitives.h"

namespace feed {

// The words for |code| (code page 936), empty for a number that says
// nothing more than the web request's own error text:
//   12037 "证书不在有效期内", 12038 "证书与主机名不符", 12045 "证书不受信任",
//   12169 "证书无效", 12170 "证书已被吊销", 12057 "无法检查证书是否被吊销",
//   12175 "证书未通过检查", 12157 "安全连接失败，证书不受信任或与主机名不符"
//   (Wine gives it for both), 12007 "主机名无法解析", 12029 and Winsock's
//   10061 "无法连接", and 407 (a proxy's refusal of a tunnel)
//   "代理要求用户名和密码".
std::string_view ConnectionFailureWords(uint32_t code);

// |statusText| with ": " and the words for |code| behind it when it is one
// of the web request's numbered error texts other than "713 读取数据失败!"
// (which the run compares as it is) and there are words for |code|;
// otherwise |statusText| unchanged.
Text WithConnectionFailure(const Text& statusText, uint32_t code);

// How failure reasons name a proxy: "代理 host:port".
Text ProxyAsServer(const Text& proxyServer);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_CONNECTION_FAILURE_H_
