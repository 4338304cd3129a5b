# A loopback sink for bench/upload_bench: reads every request body whole and
# answers like the photo services (Flickr upload and sizes, Graph photos).
# Prints its port on the first line. 127.0.0.1 only.
import http.server
import sys

SIZES = ('<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="ok">\n\t<sizes>\n'
         '\t\t<size label="Medium" width="500" height="375" source="http://127.0.0.1/m.jpg" url="u" />\n'
         '\t</sizes>\n</rsp>\n')


class Sink(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def reply(self, body, kind):
        data = body.encode()
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.reply(SIZES, 'text/xml')

    def do_POST(self):
        if self.headers.get('Expect', '').lower() == '100-continue':
            self.send_response_only(100)
            self.end_headers()
        left = int(self.headers.get('Content-Length', '0'))
        while left > 0:
            chunk = self.rfile.read(min(left, 1 << 20))
            if not chunk:
                break
            left -= len(chunk)
        if self.path.startswith('/services/upload/'):
            self.reply('<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="ok">\n\t<photoid>1</photoid>\n</rsp>\n',
                       'text/xml')
        else:
            self.reply('{"id":"1"}', 'application/json')


server = http.server.HTTPServer(('127.0.0.1', 0), Sink)
print(server.server_address[1], flush=True)
server.serve_forever()
