#!/usr/bin/python3
"""FTP server for the update tests: one user with a password and a home folder, every command
line it receives written to a log, and the faults the tests ask for."""
import argparse
import logging
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.ioloop import RetryError
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--root', required=True)
    p.add_argument('--user', required=True)
    p.add_argument('--password', required=True)
    p.add_argument('--log', required=True, help='file that receives every command line')
    p.add_argument('--transfers', required=True,
                   help='file that receives "complete NAME" or "incomplete NAME" per upload')
    p.add_argument('--address', default='127.0.0.1')
    p.add_argument('--port', type=int, default=21)
    p.add_argument('--greeting-lines', type=int, default=1)
    p.add_argument('--hangup-at', help='drop the control connection, without a reply, '
                                       'at the first command with this argument')
    p.add_argument('--no-data', action='store_true',
                   help='accept PORT but never open a data connection')
    p.add_argument('--stall-data', type=float, default=0,
                   help='stop reading an upload after its first block for this many seconds')
    p.add_argument('--store-fails', action='store_true',
                   help='answer every upload, once received, with a refusal')
    args = p.parse_args()

    logging.basicConfig(level=logging.WARNING)
    log = open(args.log, 'a', buffering=1, encoding='utf-8', errors='replace')
    transfers = open(args.transfers, 'a', buffering=1, encoding='utf-8', errors='replace')

    class DataHandler(DTPHandler):
        stalled = False

        def recv(self, buffer_size):
            # The library takes a reset for the end of the file; it is a cut-off upload.
            try:
                data = self.socket.recv(buffer_size)
            except (BlockingIOError, InterruptedError):
                raise RetryError
            except ConnectionResetError:
                self._resp = ('426 Connection reset; transfer aborted.', logging.warning)
                self.close()
                return b''
            if not data:
                self.handle_close()
            return data

        def handle_read(self):
            super().handle_read()
            if args.stall_data and not self.stalled and not self._closed:
                self.stalled = True
                # A small window keeps the client from parking the whole file in buffers.
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                self.del_channel()
                self.ioloop.call_later(args.stall_data, self.resume)

        handle_read_event = handle_read

        def resume(self):
            if not self._closed:
                self.add_channel()

        def close(self):
            if args.store_fails and self._resp and self._resp[0].startswith('226'):
                self._resp = ('452 Insufficient storage space.', self._resp[1])
            super().close()

    class Handler(FTPHandler):
        # A rejected login is answered at once, not after the usual pause.
        auth_failed_timeout = 0
        dtp_handler = DataHandler

        def on_file_received(self, file):
            transfers.write('complete %s\n' % os.path.basename(file))

        def on_incomplete_file_received(self, file):
            transfers.write('incomplete %s\n' % os.path.basename(file))

        def handle(self):
            for i in range(1, args.greeting_lines):
                self.push('220-Greeting line %d\r\n' % i)
            super().handle()

        def pre_process_command(self, line, cmd, arg):
            log.write(line + '\n')
            if args.hangup_at is not None and arg == args.hangup_at:
                self.close()
                return
            super().pre_process_command(line, cmd, arg)

        def ftp_PORT(self, line):
            if args.no_data:
                self.respond('200 PORT command successful.')
                return
            super().ftp_PORT(line)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm='elradfmwMT')
    Handler.authorizer = authorizer
    server = FTPServer((args.address, args.port), Handler)
    print('READY', flush=True)
    server.serve_forever()


if __name__ == '__main__':
    sys.exit(main())
