-- POST /api/login with a captcha id that was never issued: every request runs the login-log
-- gate (body read, location lookup, one background row) and the one-step captcha read, and is
-- refused with "验证码错误".
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"username":"bench-user","password":"wrong","code":"0000","uuid":"benchNoSuchCaptcha0"}'
