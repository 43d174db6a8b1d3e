#!/usr/bin/python3
"""FTP server for the update tests: one user with a password and a home folder, every command
line it receives written to a log, and the faults the tests ask for."""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--root', required=True)
    p.add_argument('--user', required=True)
    p.add_argument('--password', required=True)
    p.add_argument('--log', required=True, help='file that receives every command line')
    p.add_argument('--address', default='127.0.0.1')
    p.add_argument('--port', type=int, default=21)
    p.add_argument('--greeting-lines', type=int, default=1)
    p.add_argument('--hangup-at', help='drop the control connection, without a reply, '
                                       'at the first command with this argument')
    p.add_argument('--no-data', action='store_true',
                   help='accept PORT but never open a data connection')
    args = p.parse_args()

    logging.basicConfig(level=logging.WARNING)
    log = open(args.log, 'a', buffering=1, encoding='utf-8', errors='replace')

    class Handler(FTPHandler):
        # A rejected login is answered at once, not after the usual pause.
        auth_failed_timeout = 0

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
