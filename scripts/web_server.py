#!/usr/bin/python3
"""Serves the built web page on 127.0.0.1, as a good static host would (scripts/web.sh).

    web_server.py FOLDER PORT

Sends the script, the WebAssembly and the page gzip-compressed to a browser that accepts
it (the pictures are packed with gzip already), with their right types, and says how long
each file may be kept: the files whose names carry their content for a year, the page, the
manifest and the service worker never without asking again.
"""

import functools
import gzip
import http.server
import io
import os
import sys

COMPRESSED = ('.js', '.wasm', '.html', '.webmanifest', '.json')


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
                             '.js': 'text/javascript', '.gz': 'application/octet-stream'})
    packed = {}

    def log_message(self, *args):
        pass

    def end_headers(self):
        path = self.path.split('?', 1)[0]
        name = os.path.basename(path) or 'index.html'
        lasting = name.count('.') >= 2 and name.startswith('kelta-boskan.')
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if lasting else 'no-cache')
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if not (accepts and path.endswith(COMPRESSED) and os.path.isfile(path)):
            return super().send_head()
        stamp = os.stat(path).st_mtime_ns
        cached = self.packed.get(path)
        if not cached or cached[0] != stamp:
            cached = (stamp, gzip.compress(open(path, 'rb').read(), 9))
            self.packed[path] = cached
        body = cached[1]
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        return io.BytesIO(body)


def serve(folder, port, bind='127.0.0.1'):
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer((bind, port), handler)
    server.daemon_threads = True
    return server


if __name__ == '__main__':
    serve(sys.argv[1], int(sys.argv[2])).serve_forever()
