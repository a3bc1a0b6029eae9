"""End-to-end tests of the user's own request, the settings file, https and
a proxy, on both builds, without a window (--headless).

Every server is the test's own and records what arrives byte for byte
(recording_server.py): a feed server on a host name and port of its own,
HTTPS servers whose certificates come from a test CA, and a proxy that
wants Basic credentials. They listen on addresses of a network namespace;
the namespace's own hosts file and CA bundle (ip netns exec binds
/etc/netns/NAME/* over /etc, in a mount namespace of the command's own)
name the servers and trust the test CA there, and nowhere else: the
machine's trust store and hosts file stay as they are. Wine and curl both
read that bundle.

  /usr/bin/python3 tests/e2e/request_e2e_test.py -v

Binaries as headless_e2e_test.py finds them.
"""

import datetime
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

import collector_e2e_test as base
import harness
import headless_e2e_test as headless
from harness import RECORD_FILE, SEEN_ID_FILE

RECORDING_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "recording_server.py")

# Secrets the program must never show.
COOKIE_SECRET = "SeCrEtCoOkIe4711"
PASSWORD = "PaSsWoRd0815"

FEED_ADDRESS = "10.9.0.2"     # feed-plain.test:8080, plain HTTP
TLS_ADDRESS = "10.9.0.3"      # feed.test:8443, a certificate of the test CA
UNTRUSTED_ADDRESS = "10.9.0.4"  # bad.test:443, a CA nobody trusts
WRONG_NAME_ADDRESS = "10.9.0.5"  # other.test:443 shows feed.test's
EXPIRED_ADDRESS = "10.9.0.6"  # old.test:443, expired
CRL_ADDRESS = "10.9.0.9"      # the test CA's revocation list, port 80
# Wine sends as if there were no proxy when the proxy's host is the
# target's: the proxies have addresses of their own. The first wants
# credentials, the second none.
PROXY_ADDRESS = "127.0.0.3"
OPEN_PROXY_ADDRESS = "127.0.0.4"

HOSTS = """127.0.0.1 localhost
%s feed-plain.test
%s feed.test
%s bad.test
%s other.test
%s old.test
""" % (FEED_ADDRESS, TLS_ADDRESS, UNTRUSTED_ADDRESS, WRONG_NAME_ADDRESS,
       EXPIRED_ADDRESS)

RAW_BODY = "page=1&count=20&token=\xe4\xb8\xad&x=1"
RAW_REQUEST = (
    "POST http://feed-plain.test:8080/rest/n/feed/list?type=7&ll=%E4%B8%AD"
    "&sig=a1 HTTP/1.1\r\n"
    "Host: feed-plain.test:8080\r\n"
    "User-Agent: kwai-android aegon/3.12\r\n"
    "X-Sig: 7f3a==\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n"
    "Accept-Encoding: gzip, deflate\r\n"
    "Content-Length: " + str(len(RAW_BODY)) + "\r\n"
    "Cookie: s=" + COOKIE_SECRET + "; k=keep\r\n"
    "Connection: keep-alive\r\n"
    "\r\n"
    + RAW_BODY + "\n")


def make_certificates(directory):
    """The test CA, its revocation list, and the servers' certificates and
    keys as PEM files in |directory|; returns their paths by name."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import rsa
    from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

    now = datetime.datetime.now(datetime.timezone.utc)
    paths = {}

    def key():
        return rsa.generate_private_key(public_exponent=65537, key_size=2048)

    def name(common):
        return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common)])

    def authority(common):
        ca_key = key()
        cert = (x509.CertificateBuilder()
                .subject_name(name(common)).issuer_name(name(common))
                .public_key(ca_key.public_key())
                .serial_number(x509.random_serial_number())
                .not_valid_before(now - datetime.timedelta(days=2))
                .not_valid_after(now + datetime.timedelta(days=30))
                .add_extension(x509.BasicConstraints(ca=True, path_length=None),
                               critical=True)
                .add_extension(x509.KeyUsage(
                    digital_signature=True, content_commitment=False,
                    key_encipherment=False, data_encipherment=False,
                    key_agreement=False, key_cert_sign=True, crl_sign=True,
                    encipher_only=False, decipher_only=False), critical=True)
                .add_extension(x509.SubjectKeyIdentifier.from_public_key(
                    ca_key.public_key()), critical=False)
                .sign(ca_key, hashes.SHA256()))
        return ca_key, cert

    def server(label, host, ca_key, ca_cert, expired=False):
        server_key = key()
        begin = now - datetime.timedelta(days=2)
        end = now + datetime.timedelta(days=20)
        if expired:
            begin = now - datetime.timedelta(days=20)
            end = now - datetime.timedelta(days=1)
        cert = (x509.CertificateBuilder()
                .subject_name(name(host)).issuer_name(ca_cert.subject)
                .public_key(server_key.public_key())
                .serial_number(x509.random_serial_number())
                .not_valid_before(begin).not_valid_after(end)
                .add_extension(x509.SubjectAlternativeName(
                    [x509.DNSName(host)]), critical=False)
                .add_extension(x509.ExtendedKeyUsage(
                    [ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
                .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
                    ca_key.public_key()), critical=False)
                # Revocation is checked whenever cookies go out, and Wine
                # refuses a certificate that names no revocation list.
                .add_extension(x509.CRLDistributionPoints([
                    x509.DistributionPoint(
                        full_name=[x509.UniformResourceIdentifier(
                            "http://%s/ca.crl" % CRL_ADDRESS)],
                        relative_name=None, reasons=None, crl_issuer=None)]),
                    critical=False)
                .sign(ca_key, hashes.SHA256()))
        cert_path = os.path.join(directory, label + ".crt")
        key_path = os.path.join(directory, label + ".key")
        with open(cert_path, "wb") as f:
            f.write(cert.public_bytes(serialization.Encoding.PEM))
        with open(key_path, "wb") as f:
            f.write(server_key.private_bytes(
                serialization.Encoding.PEM,
                serialization.PrivateFormat.TraditionalOpenSSL,
                serialization.NoEncryption()))
        paths[label] = (cert_path, key_path)

    ca_key, ca_cert = authority("feed-collector e2e test CA")
    other_key, other_cert = authority("nobody trusts this CA")
    paths["ca"] = os.path.join(directory, "ca.pem")
    with open(paths["ca"], "wb") as f:
        f.write(ca_cert.public_bytes(serialization.Encoding.PEM))
    crl = (x509.CertificateRevocationListBuilder()
           .issuer_name(ca_cert.subject)
           .last_update(now - datetime.timedelta(days=1))
           .next_update(now + datetime.timedelta(days=30))
           .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
               ca_key.public_key()), critical=False)
           .add_extension(x509.CRLNumber(1), critical=False)
           .sign(ca_key, hashes.SHA256()))
    paths["crl"] = os.path.join(directory, "ca.crl")
    with open(paths["crl"], "wb") as f:
        f.write(crl.public_bytes(serialization.Encoding.DER))
    server("good", "feed.test", ca_key, ca_cert)
    server("untrusted", "bad.test", other_key, other_cert)
    server("expired", "old.test", ca_key, ca_cert, expired=True)
    return paths


class Recording:
    """One recording_server.py in the environment."""

    _count = 0

    def __init__(self, environment, listen, *arguments):
        Recording._count += 1
        self.log_path = environment.path("recorded-%d.jsonl" % Recording._count)
        open(self.log_path, "w").close()
        self.process = environment.start(
            [sys.executable, RECORDING_SERVER, "--listen", listen,
             "--log", self.log_path] + list(arguments),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if "listening" not in self.process.stdout.readline():
            raise harness.Failure("the recording server did not start")

    def requests(self):
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def forget(self):
        open(self.log_path, "w").close()

    def stop(self):
        harness.stop_process(self.process)
        self.process.stdout.close()


def header(entry, name):
    values = [v for n, v in entry["headers"] if n.lower() == name.lower()]
    return values[0] if len(values) == 1 else values or None


class RequestScenarios(base.Scenarios):
    """The scenarios, for either build; subclasses start the program."""

    @classmethod
    def set_up_servers(cls, environment):
        """The namespace's addresses, hosts file, CA bundle and servers;
        before anything runs in the namespace, since each start takes the
        files it finds then."""
        cls.netns_files = os.path.join("/etc/netns", environment.name)
        os.makedirs(cls.netns_files)
        for address in (FEED_ADDRESS, TLS_ADDRESS, UNTRUSTED_ADDRESS,
                        WRONG_NAME_ADDRESS, EXPIRED_ADDRESS, CRL_ADDRESS,
                        PROXY_ADDRESS, OPEN_PROXY_ADDRESS):
            subprocess.run(["ip", "-n", environment.name, "addr", "add",
                            address + "/32", "dev", "lo"], check=True)
        with open(os.path.join(cls.netns_files, "hosts"), "w") as f:
            f.write(HOSTS)
        certificates = make_certificates(environment.path())
        ssl_copy = os.path.join(cls.netns_files, "ssl")
        shutil.copytree("/etc/ssl", ssl_copy, symlinks=True)
        bundle = os.path.join(ssl_copy, "certs", "ca-certificates.crt")
        with open(certificates["ca"], "rb") as ca:
            pem = ca.read()
        with open(bundle, "ab") as f:
            f.write(pem)
        cls.servers = []

        def serve(*arguments):
            server = Recording(environment, *arguments)
            cls.servers.append(server)
            return server

        cls.feed = serve(FEED_ADDRESS + ":8080")
        cls.tls = serve(TLS_ADDRESS + ":8443", "--tls", *certificates["good"])
        cls.untrusted = serve(UNTRUSTED_ADDRESS + ":443", "--tls",
                              *certificates["untrusted"])
        cls.wrong_name = serve(WRONG_NAME_ADDRESS + ":443", "--tls",
                               *certificates["good"])
        cls.expired = serve(EXPIRED_ADDRESS + ":443", "--tls",
                            *certificates["expired"])
        cls.crl = serve(CRL_ADDRESS + ":80", "--crl", certificates["crl"])
        cls.proxy = serve(PROXY_ADDRESS + ":3128", "--proxy", "--credentials",
                          "user:" + PASSWORD)
        cls.open_proxy = serve(OPEN_PROXY_ADDRESS + ":3128", "--proxy")

    @classmethod
    def tear_down_servers(cls):
        for server in getattr(cls, "servers", []):
            server.stop()
        if getattr(cls, "netns_files", None):
            shutil.rmtree(cls.netns_files, ignore_errors=True)

    def setUp(self):
        super().setUp()
        for server in self.servers:
            server.forget()

    def make_program(self, directory):
        raise NotImplementedError

    def program(self):
        program = self.make_program(self.directory)
        self.programs.append(program)
        return program

    def write(self, name, data):
        os.makedirs(self.directory, exist_ok=True)
        with open(os.path.join(self.directory, name), "wb") as f:
            f.write(data.encode("latin-1") if isinstance(data, str) else data)

    def run_program(self, program, *options):
        result = program.run("--headless", "--delay", "0", *options,
                             timeout=90)
        everything = result.raw_out + result.raw_err
        self.assertNotIn(COOKIE_SECRET.encode(), everything)
        self.assertNotIn(PASSWORD.encode(), everything)
        return result

    def test_the_request_file_goes_out_byte_for_byte_with_merged_cookies(self):
        program = self.program()
        # A name with a blank, the file in UTF-8 with a BOM.
        self.write("feed-collector.ini",
                   "\ufeff# captured on the phone\r\nrequest = my request.txt\r\n"
                   .encode("utf-8"))
        self.write("my request.txt", RAW_REQUEST)
        result = self.run_program(program, "--count", "3")
        self.assertEqual(result.code, 0, result.out + result.err)
        self.assertEqual(result.start_line,
                         "feed-collector: request: my request.txt "
                         "(POST http://feed-plain.test:8080)")
        self.assertEqual(result.summary()[:3], ("finished", 3, 3))
        requests = self.feed.requests()
        self.assertEqual(len(requests), 3)
        for entry in requests:
            self.assertEqual(entry["method"], "POST")
            self.assertEqual(entry["target"],
                             "/rest/n/feed/list?type=7&ll=%E4%B8%AD&sig=a1")
            self.assertEqual(entry["body"], RAW_BODY)
            self.assertEqual(header(entry, "Content-Length"),
                             str(len(RAW_BODY.encode("latin-1"))))
            self.assertEqual(header(entry, "Host"), "feed-plain.test:8080")
            self.assertEqual(header(entry, "User-Agent"),
                             "kwai-android aegon/3.12")
            self.assertEqual(header(entry, "X-Sig"), "7f3a==")
            self.assertEqual(header(entry, "Content-Type"),
                             "application/x-www-form-urlencoded")
            self.assertNotEqual(header(entry, "Accept-Encoding"),
                                "gzip, deflate")
        cookies = [header(e, "Cookie") for e in requests]
        self.assertEqual(cookies[0], "s=%s; k=keep" % COOKIE_SECRET)
        # The reply's s replaces the file's; the file's k stays; never
        # two Cookie lines.
        for later in cookies[1:]:
            self.assertIsInstance(later, str)
            items = sorted(later.split("; "))
            self.assertIn("s=fromreply", items)
            self.assertIn("k=keep", items)
            self.assertNotIn(COOKIE_SECRET, later)
        self.assertIn("n=%d" % requests[0]["number"], cookies[1])
        self.assertIn("n=%d" % requests[1]["number"], cookies[2])
        self.assertGreater(len(program.file_bytes(RECORD_FILE) or b""), 0)

    # Whether the build can go through a proxy that wants credentials, and
    # send an http URL through a proxy at all (WindowsRequestTest says why
    # Wine cannot).
    proxy_credentials = True
    proxy_over_http = True

    def test_a_proxy_carries_every_fetch(self):
        program = self.program()
        https_request = ("POST https://feed.test:8443/rest/n/feed/list?type=7 "
                         "HTTP/1.1\nCookie: s=%s\nContent-Length: 3\n\na=1"
                         % COOKIE_SECRET)
        cases = [("r.txt", https_request, "https://feed.test:8443", self.tls)]
        if self.proxy_over_http:
            cases.append(("h.txt", RAW_REQUEST, "http://feed-plain.test:8080",
                          self.feed))
        if self.proxy_credentials:
            proxy, shown = self.proxy, "user:%s@%s:3128" % (PASSWORD,
                                                           PROXY_ADDRESS)
        else:
            proxy, shown = self.open_proxy, OPEN_PROXY_ADDRESS + ":3128"
        for name, request, where, server in cases:
            with self.subTest(where=where):
                proxy.forget()
                server.forget()
                self.write("feed-collector.ini", "proxy = %s\nrequest = %s\n"
                           % (shown, name))
                self.write(name, request)
                result = self.run_program(program, "--count", "2")
                self.assertEqual(result.code, 0, result.out + result.err)
                self.assertEqual(result.start_line,
                                 "feed-collector: request: %s (POST %s), "
                                 "proxy: %s" % (name, where,
                                                shown.replace(PASSWORD, "***")))
                passed = [e for e in proxy.requests() if e["authorized"]]
                self.assertEqual(len(passed), 2)
                self.assertEqual(len(server.requests()), 2)
                for entry in passed:
                    self.assertEqual(entry["status"], 200)
                    if where.startswith("http:"):
                        self.assertEqual(entry["target"], where + "/rest/n/"
                                         "feed/list?type=7&ll=%E4%B8%AD&sig=a1")
                        self.assertEqual(entry["body"], RAW_BODY)
                    else:
                        self.assertEqual(entry["method"], "CONNECT")
                        self.assertEqual(entry["target"], "feed.test:8443")
                if not self.proxy_credentials:
                    continue
                # Without the credentials (the command line's proxy goes
                # over the file's): the proxy's 407, said as such.
                server.forget()
                result = self.run_program(program, "--count", "1",
                                          "--proxy", PROXY_ADDRESS + ":3128")
                self.assertEqual(result.code, 4, result.out + result.err)
                self.assertIn("代理要求用户名和密码", result.last_failure())
                self.assertEqual(server.requests(), [])

        # Nobody there: the reason names the proxy.
        result = self.run_program(program, "--count", "1", "--proxy",
                                  PROXY_ADDRESS + ":3999")
        self.assertEqual(result.code, 4, result.out + result.err)
        self.assertTrue(result.last_failure().endswith(
            "(代理 %s:3999)" % PROXY_ADDRESS), result.last_failure())

    def test_https_with_the_system_trust(self):
        program = self.program()
        # Copied as cURL in the bash form, with options curl uses for its
        # own output only.
        self.write("feed.sh",
                   "curl 'https://feed.test:8443/rest/n/feed/list?type=7' \\\n"
                   "  -H 'X-Sig: 9' -H 'Accept-Encoding: br' \\\n"
                   "  -b 'c=%s' --data-raw $'a=1&b=\\u4e2d' --compressed -s\n"
                   % COOKIE_SECRET)
        result = self.run_program(program, "--count", "2", "--request",
                                  "feed.sh")
        self.assertEqual(result.code, 0, result.out + result.err)
        self.assertEqual(result.start_line,
                         "feed-collector: request: feed.sh (POST "
                         "https://feed.test:8443)")
        requests = self.tls.requests()
        self.assertEqual(len(requests), 2)
        self.assertEqual(requests[0]["target"], "/rest/n/feed/list?type=7")
        self.assertEqual(requests[0]["body"], "a=1&b=\xe4\xb8\xad")
        self.assertEqual(header(requests[0], "X-Sig"), "9")
        self.assertEqual(header(requests[0], "Cookie"), "c=" + COOKIE_SECRET)
        self.assertNotEqual(header(requests[0], "Accept-Encoding"), "br")

        # A raw request in origin-form: the host from its Host header, and
        # https, as a raw request does not say.
        self.tls.forget()
        self.write("feed.txt", "GET /rest/n/feed/list?type=8 HTTP/1.1\n"
                               "Host: feed.test:8443\nX-Sig: 10\n\n")
        result = self.run_program(program, "--count", "1", "--request",
                                  "feed.txt")
        self.assertEqual(result.code, 0, result.out + result.err)
        requests = self.tls.requests()
        self.assertEqual([(e["method"], e["target"], e["body"])
                          for e in requests],
                         [("GET", "/rest/n/feed/list?type=8", "")])
        self.assertEqual(header(requests[0], "X-Sig"), "10")

        # Certificates the system does not accept: nothing fetched, and the
        # reason says why, as far as the build can tell.
        for host, server, linux_words in (
                ("bad.test", self.untrusted, "证书不受信任"),
                ("other.test", self.wrong_name, "证书与主机名不符"),
                ("old.test", self.expired, "证书不在有效期内")):
            with self.subTest(host=host):
                self.write("bad.txt",
                           "GET https://%s/feed HTTP/1.1\n"
                           "Cookie: c=%s\n\n" % (host, COOKIE_SECRET))
                result = self.run_program(program, "--count", "1",
                                          "--request", "bad.txt")
                self.assertEqual(result.code, 4, result.out + result.err)
                reason = result.last_failure()
                self.assertTrue(reason.endswith("(%s:443)" % host), reason)
                self.assertIn(self.certificate_words(linux_words), reason)
                self.assertEqual(server.requests(), [])

    def test_bad_settings_or_request_files_exit_two_and_touch_nothing(self):
        for files, options, said in (
                ({"feed-collector.ini": "api-host = 10.9.0.2\nspeed = 3\n"},
                 (), "feed-collector.ini line 2: unknown key \"speed\""),
                ({"feed-collector.ini": "proxy = user:%s@nowhere\n" % PASSWORD},
                 (), "feed-collector.ini line 1: proxy needs host:port"),
                ({"feed-collector.ini": "request = r.txt\n",
                  "r.txt": "POST /feed HTTP/1.1\nHost: feed-plain.test:8080\n"
                           "cookie s=%s\n\nbody" % COOKIE_SECRET},
                 (), "r.txt line 3: not a header line (Name: value)"),
                ({"r.txt": "curl http://feed-plain.test:8080/ \\\n -k"},
                 ("--request", "r.txt"),
                 "r.txt line 2: argument 2 (-k): turns off the certificate "
                 "check"),
                ({"r.txt": RAW_REQUEST}, ("--request", "r.txt", "--api-host",
                                          FEED_ADDRESS),
                 "--api-host and --request cannot go together"),
                ({}, ("--request", "missing.txt"),
                 "missing.txt: the request file is missing")):
            with self.subTest(said=said):
                shutil.rmtree(self.directory, ignore_errors=True)
                program = self.make_program(self.directory)
                for name, data in files.items():
                    self.write(name, data)
                before = sorted(os.listdir(self.directory))
                result = self.run_program(program, "--count", "1", *options)
                self.assertEqual(result.code, 2, result.out + result.err)
                self.assertIn(said, result.err)
                self.assertEqual(result.out, "")
                self.assertEqual(sorted(os.listdir(self.directory)), before)
        for server in self.servers:
            self.assertEqual(server.requests(), [])

    def certificate_words(self, linux_words):
        return linux_words


class LinuxRequestTest(RequestScenarios, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        base.check_can_run(harness.missing_prerequisites(), base.LINUX_BINARY)
        cls.environment = harness.Environment(base.api_host(),
                                              display="no-display")
        try:
            cls.set_up_servers(cls.environment)
        except BaseException:
            cls.tear_down_servers()
            cls.environment.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.tear_down_servers()
        cls.environment.close()

    def make_program(self, directory):
        return headless.LinuxHeadless(self.environment, base.LINUX_BINARY,
                                      directory)


class WindowsRequestTest(RequestScenarios, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        base.check_can_run(
            harness.missing_prerequisites(
                windows_binary=headless.WINDOWS_CONSOLE_BINARY),
            headless.WINDOWS_CONSOLE_BINARY)
        cls.environment = harness.Environment(base.api_host())
        try:
            cls.set_up_servers(cls.environment)
            cls.wine = harness.WineEnvironment(cls.environment,
                                               base.WINDOW_PROBE)
        except BaseException:
            cls.tear_down_servers()
            cls.environment.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.tear_down_servers()
        cls.environment.close()

    def make_program(self, directory):
        return headless.WindowsHeadless(
            self.wine, headless.WINDOWS_CONSOLE_BINARY, directory)

    # Wine 8 takes the "http=" that the web request puts before the proxy
    # of an http URL (as WinHTTP on Windows reads it) for part of the
    # proxy's host name, and fails to resolve it. Its answer to a proxy's
    # 407 for a CONNECT is to begin TLS on that connection, without sending
    # the CONNECT again with the credentials (measured with Wine 8.0).
    proxy_over_http = False
    proxy_credentials = False

    def certificate_words(self, linux_words):
        # Wine gives one error (12157) for every certificate it refuses.
        return "安全连接失败，证书不受信任或与主机名不符"


if __name__ == "__main__":
    unittest.main()
