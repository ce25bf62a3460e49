/*
 * Turns parsed HTTP requests into calls of onGet and onPost and formats their answers. receive()
 * feeds bytes to the parser, and takeRequests() pulls out complete requests while the actor is
 * open, its output is under budget and holdsRequests() is false. resume() restarts that loop once
 * the server has sent enough. respondHeaders() queues the head and the body and closes the actor
 * after them when the answer does not keep the connection.
 */
#include "net/server/http_actor.h"

#include <cctype>
#include <cstdio>

namespace velnora {

namespace {

constexpr const char* kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
constexpr const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    // Shifting the count to start at 0000-03-01 puts leap days at the end of a year, and each
    // 400-year era holds 146097 days. For days 0 this gives era 4, dayOfEra 135080, yearOfEra 369,
    // dayOfYear 306 and mp 10, so day 1, month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

CHttpActor::CHttpActor(std::string peer, CLOCK clock)
    : m_peer(std::move(peer))
    , m_clock(std::move(clock))
{
}

std::string CHttpActor::dateText(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For
    // example, -1 gives days 0 and rest -1, which is corrected to day -1 at 86399 seconds,
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year = 0;
    int month = 1;
    int day = 1;
    civilFromDays(days, year, month, day);
    const int weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    char text[96];
    std::snprintf(text, sizeof text, "%s, %02d %s %lld %lld:%02lld:%02lld GMT", kDays[weekday], day,
                  kMonths[month - 1], static_cast<long long>(year), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

void CHttpActor::respondHeaders(const std::string& status, const std::string& body, bool keepAlive,
                                const std::map<std::string, std::string>& headers)
{
    std::string text = "HTTP/1.1 " + status + "\r\n";
    text += "Date: " + dateText(m_clock ? m_clock() : 0) + "\r\n";
    text += std::string("Connection: ") + (keepAlive ? "Keep-Alive" : "close") + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    bool typed = false;
    for (const auto& [name, value] : headers) {
        // The name comparison ignores case, so a caller's "content-type" also suppresses the
        // default.
        typed = typed || lower(name) == "content-type";
        text += name + ": " + value + "\r\n";
    }
    if (!typed)
        text += "Content-Type: text/html\r\n";
    text += "\r\n";
    queue(std::move(text));
    queue(body);
    // Closing after queuing still lets the poll send the head and body before the connection is
    // shut.
    if (!keepAlive)
        close();
}

void CHttpActor::receive(const char* data, size_t length)
{
    if (isClosed())
        return;
    m_parser.feed(std::string_view(data, length));
    takeRequests();
}

void CHttpActor::resume()
{
    if (!isClosed())
        takeRequests();
}

void CHttpActor::takeRequests()
{
    // requests past the output budget wait in the parser until it drains
    while (!isClosed() && !outputFull() && !holdsRequests()) {
        switch (m_parser.next()) {
        case CHttpRequestParser::RESULT_MORE:
            return;
        case CHttpRequestParser::RESULT_ERROR:
            // The status line doubles as the body. The parser stays failed, so nothing further is
            // taken.
            respond(m_parser.error(), m_parser.error(), false);
            return;
        case CHttpRequestParser::RESULT_REQUEST:
            break;
        }
        const CHttpRequest& request = m_parser.request();
        auto connection = request.headers.find("connection");
        const std::string asked = connection == request.headers.end() ? std::string() : lower(connection->second);
        // HTTP/1.0 closes unless the client asked for keep-alive, and other versions keep the
        // connection unless it asked to close. A 1.0 request with no Connection header therefore
        // gets "close".
        m_keepAlive = request.version == "HTTP/1.0" ? asked == "keep-alive" : asked != "close";
        if (request.method == "GET")
            onGet(request.path);
        else
            onPost(request.path, request.body);
    }
}

} // namespace velnora
