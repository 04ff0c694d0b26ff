"""OAuth 1.0a checks shared by the stand-ins: every signature is recomputed over method, address,
query and form body, as the services did."""

import hmac
import urllib.parse

from oauthlib.oauth1.rfc5849 import signature, utils


def header_parameters(header):
    """The parameters of an "OAuth ..." header value as a dict; empty when it is no such header."""
    if not header or not header.startswith("OAuth "):
        return {}
    try:
        return {name: utils.unescape(value) for name, value in utils.parse_authorization_header(header)}
    except (ValueError, TypeError):
        return {}


def expected_signature(method, url, header, form_pairs, consumer_secret, token_secret):
    query = urllib.parse.urlsplit(url).query
    collected = signature.collect_parameters(uri_query=query, body=form_pairs,
                                             headers={"Authorization": header}, exclude_oauth_signature=True)
    base = signature.signature_base_string(method.upper(), signature.base_string_uri(url),
                                           signature.normalize_parameters(collected))
    return signature.sign_hmac_sha1(base, consumer_secret, token_secret)


def check(method, url, header, form_pairs, consumers, token_secret_of):
    """(verdict, parameters): verdict is "ok" or what is wrong with the signed request.
    consumers maps consumer keys to their secrets; token_secret_of(token) gives the secret of a
    token this service issued, or None."""
    parameters = header_parameters(header)
    if not parameters:
        return "no oauth header", parameters
    if parameters.get("oauth_signature_method") != "HMAC-SHA1" or parameters.get("oauth_version", "1.0") != "1.0":
        return "unsupported oauth signature method", parameters
    for name in ("oauth_consumer_key", "oauth_nonce", "oauth_timestamp", "oauth_signature"):
        if not parameters.get(name):
            return "missing " + name, parameters
    consumer_secret = consumers.get(parameters["oauth_consumer_key"])
    if consumer_secret is None:
        return "unknown consumer key", parameters
    token = parameters.get("oauth_token")
    token_secret = ""
    if token:
        token_secret = token_secret_of(token)
        if token_secret is None:
            return "unknown oauth token", parameters
    expected = expected_signature(method, url, header, form_pairs, consumer_secret, token_secret)
    if not hmac.compare_digest(expected, parameters["oauth_signature"]):
        return "bad oauth signature", parameters
    return "ok", parameters
