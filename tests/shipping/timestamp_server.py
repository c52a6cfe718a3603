#!/usr/bin/python3
"""A time-stamp server (RFC 3161 over HTTP) on the loopback, for the signing test.

    timestamp_server.py DIR

DIR holds tsa.pem and tsa.key, a certificate for time stamping and its key. Prints the port
it listens on, then answers each POSTed time-stamp query with openssl ts -reply, until
killed.
"""

import http.server
import os
import subprocess
import sys

CONFIG = """[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = {dir}/serial
crypto_device = builtin
signer_cert = {dir}/tsa.pem
signer_key = {dir}/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1
ess_cert_id_alg = sha256
"""


def main():
    directory = os.path.abspath(sys.argv[1])
    config = os.path.join(directory, "tsa.cnf")
    with open(config, "w") as f:
        f.write(CONFIG.format(dir=directory))
    with open(os.path.join(directory, "serial"), "w") as f:
        f.write("01\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            reply = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin",
                 "-out", "/dev/stdout"], input=query, capture_output=True)
            self.send_response(200 if reply.returncode == 0 else 500)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply.stdout)))
            self.end_headers()
            self.wfile.write(reply.stdout)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
