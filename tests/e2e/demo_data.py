"""Demo data for the REST stand-in: a small heat-metering site, so that a newcomer can run
the shell against something (`tools/demo`). Log in as admin with the password admin.

Devices, facilities, roles and users are kept in memory: what the shell creates, edits or
deletes shows up in the next listing, until the stand-in stops."""

import threading
import uuid
from datetime import datetime, timezone

from standin import Reply

TOKEN = "demo-7f3c2a9e4b1d"
ADMIN_ID = "6650a1f2c3d4e5f601234567"
ADMIN_ROLE_ID = "6650a1f2c3d4e5f600000001"
OPERATOR_ROLE_ID = "6650a1f2c3d4e5f600000002"
STARTED = "2024-05-14T08:30:00Z"

PERMISSIONS = [
    ("devices:read", "Просмотр приборов"),
    ("devices:create", "Добавление приборов"),
    ("devices:update", "Изменение приборов"),
    ("devices:delete", "Удаление приборов"),
    ("devices:import", "Импорт приборов"),
    ("facilities:read", "Просмотр объектов"),
    ("facilities:create", "Добавление объектов"),
    ("facilities:update", "Изменение объектов"),
    ("facilities:delete", "Удаление объектов"),
    ("schedules:read", "Просмотр расписаний"),
    ("schedules:create", "Создание расписаний"),
    ("schedules:update", "Изменение расписаний"),
    ("schedules:delete", "Удаление расписаний"),
    ("schedules:run", "Запуск опроса по расписанию"),
    ("scheduler:control", "Управление планировщиком"),
    ("readings:read", "Просмотр показаний"),
    ("readings:export", "Выгрузка показаний"),
    ("archives:read", "Просмотр архивов"),
    ("archives:delete", "Удаление архивов"),
    ("users:read", "Просмотр пользователей"),
    ("users:manage", "Управление пользователями"),
    ("roles:read", "Просмотр ролей"),
    ("roles:manage", "Управление ролями"),
    ("journal:read", "Просмотр журнала"),
    ("server:config:read", "Просмотр настроек сервера"),
    ("server:config:update", "Изменение настроек сервера"),
]

CATEGORIES = {
    "devices": "Приборы", "facilities": "Объекты", "schedules": "Расписания",
    "scheduler": "Расписания", "readings": "Показания", "archives": "Архивы",
    "users": "Пользователи", "roles": "Роли", "journal": "Журнал", "server": "Сервер",
}


def now():
    return datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def device(id_, name, device_type, resource, connection, address, serial, location, enabled=True,
           metadata=None):
    return {
        "id": id_, "name": name, "device_type": device_type, "resource_type": resource,
        "connection": connection, "modbus_address": address, "serial_number": serial,
        "location": location, "enabled": enabled, "created_at": "2024-03-01T09:00:00Z",
        "updated_at": "2024-05-10T12:15:30Z", "metadata": metadata or {},
    }


DEVICES = [
    device("0b6f4d0e-5a52-4c8f-9a3e-1f2d3c4b5a60", "Теплосчётчик ИТП-1", "karat307", "heating",
           {"client": {"host": "10.20.0.11", "port": 4001}}, 1, "307-001245",
           "Котельная, ул. Ленина 12", metadata={"ввод": 1}),
    device("2c9e7a31-8d4b-4f0a-b1c2-3d4e5f607182", "Водосчётчик ГВС корпус Б", "vzlet_tsrv024",
           "hot_water", {"client": {"host": "10.20.0.12", "port": 4001}}, 2, "024-77812",
           "Корпус Б, подвал"),
    device("5d1a2b3c-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "Электросчётчик ВРУ", {"custom": "Меркурий 230"},
           "electricity", {"server": {"listen_port": 5020}}, 17, None, "ВРУ-0,4 кВ", enabled=False),
    device("7e8f9a0b-1c2d-4e3f-a4b5-c6d7e8f90a1b", "ХВС школа №3", "km5", "cold_water",
           {"client": {"host": "10.20.1.5", "port": 502}}, 5, "KM5-330918", None),
]

FACILITIES = [
    {"id": "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", "name": "Котельная №1", "city": "Екатеринбург",
     "address": "ул. Ленина, 12", "lat": 56.8389, "lng": 60.6057,
     "linked_device_ids": [DEVICES[0]["id"], DEVICES[2]["id"]], "enabled": True,
     "created_at": "2024-03-01T09:00:00Z", "updated_at": "2024-04-02T10:00:00Z"},
    {"id": "b2c3d4e5-f6a7-4b8c-9d0e-1f2a3b4c5d6e", "name": "Жилой дом, корпус Б",
     "city": "Екатеринбург", "address": "ул. Малышева, 51", "lat": None, "lng": None,
     "linked_device_ids": [DEVICES[1]["id"]], "enabled": True,
     "created_at": "2024-03-05T11:20:00Z", "updated_at": "2024-03-05T11:20:00Z"},
    {"id": "c3d4e5f6-a7b8-4c9d-8e1f-2a3b4c5d6e7f", "name": "Школа №3", "city": "Верхняя Пышма",
     "address": "ул. Победы, 7", "lat": 56.9758, "lng": 60.5650,
     "linked_device_ids": [DEVICES[3]["id"]], "enabled": False,
     "created_at": "2024-04-11T07:45:00Z", "updated_at": "2024-04-20T16:05:00Z"},
]

SCHEDULES = [
    {"id": "d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f70", "name": "Ежечасный опрос тепла",
     "device_ids": [DEVICES[0]["id"], DEVICES[1]["id"]], "interval_secs": 3600, "cron_expr": None,
     "time_of_day": None, "days_of_week": None, "batch_size": 10, "batch_pause_secs": 5,
     "priority": 1, "color": "#3b82f6", "estimated_duration_secs": 120, "enabled": True,
     "device_type_filter": None, "data_types": ["current", "hourly"],
     "poll_period": {"type": "current_month"}, "retry_delay_mins": 15,
     "max_devices_per_poll": None, "created_at": "2024-03-02T08:00:00Z",
     "updated_at": "2024-05-01T08:00:00Z"},
    {"id": "e5f6a7b8-c9d0-4e1f-8a2b-3c4d5e6f7081", "name": "Суточные архивы",
     "device_ids": [d["id"] for d in DEVICES], "interval_secs": 86400, "cron_expr": "0 0 3 * * *",
     "time_of_day": "03:00", "days_of_week": [1, 2, 3, 4, 5, 6, 7], "batch_size": None,
     "batch_pause_secs": None, "priority": 0, "color": None, "estimated_duration_secs": None,
     "enabled": False, "device_type_filter": ["karat307", "km5"], "data_types": ["daily"],
     "poll_period": {"type": "last_n_days", "days": 7}, "retry_delay_mins": None,
     "max_devices_per_poll": 50, "created_at": "2024-03-02T08:05:00Z",
     "updated_at": "2024-03-02T08:05:00Z"},
]

EVENT_LOGS = [
    {"id": "f6a7b8c9-d0e1-4f2a-9b3c-4d5e6f708192", "user_id": ADMIN_ID, "username": "admin",
     "action": "login", "entity_type": "auth", "entity_id": ADMIN_ID, "entity_name": None,
     "details": None, "timestamp": "2024-05-14T08:31:02Z"},
    {"id": "0a1b2c3d-4e5f-4a6b-9c7d-8e9f0a1b2c3d", "user_id": ADMIN_ID, "username": "admin",
     "action": "create", "entity_type": "device", "entity_id": DEVICES[3]["id"],
     "entity_name": "ХВС школа №3", "details": {"device_type": "km5", "modbus_address": 5},
     "timestamp": "2024-05-14T08:40:10Z"},
    {"id": "1b2c3d4e-5f6a-4b7c-8d9e-0f1a2b3c4d5e", "user_id": ADMIN_ID, "username": "admin",
     "action": "update", "entity_type": "facility", "entity_id": FACILITIES[2]["id"],
     "entity_name": "Школа №3", "details": {"enabled": {"old": True, "new": False}},
     "timestamp": "2024-05-14T09:02:45Z"},
    {"id": "2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f", "user_id": "6650a1f2c3d4e5f601234568",
     "username": "operator", "action": "login_failed", "entity_type": "auth",
     "entity_id": "operator", "entity_name": None, "details": None,
     "timestamp": "2024-05-14T09:15:00Z"},
]


class Demo:
    def __init__(self):
        self.lock = threading.Lock()
        self.devices = [dict(d) for d in DEVICES]
        self.facilities = [dict(f) for f in FACILITIES]
        self.roles = [
            {"id": ADMIN_ROLE_ID, "name": "Администратор системы",
             "description": "Полный доступ", "permissions": [k for k, _ in PERMISSIONS],
             "is_system": True, "created_at": "2024-03-01T08:00:00Z",
             "updated_at": "2024-03-01T08:00:00Z"},
            {"id": OPERATOR_ROLE_ID, "name": "Оператор", "description": "Просмотр и опрос",
             "permissions": ["devices:read", "facilities:read", "schedules:read",
                             "schedules:run", "readings:read", "journal:read"],
             "is_system": False, "created_at": "2024-03-01T08:00:00Z",
             "updated_at": "2024-04-15T13:00:00Z"},
        ]
        self.users = [
            {"id": ADMIN_ID, "username": "admin", "display_name": "Администратор",
             "created_at": "2024-03-01T08:00:00Z", "updated_at": "2024-03-01T08:00:00Z",
             "role_id": ADMIN_ROLE_ID, "role_name": "Администратор системы"},
            {"id": "6650a1f2c3d4e5f601234568", "username": "operator",
             "display_name": "Иванов Пётр", "created_at": "2024-03-10T10:00:00Z",
             "updated_at": "2024-04-15T13:05:00Z", "role_id": OPERATOR_ROLE_ID,
             "role_name": "Оператор"},
        ]

    # The listing and editing routes want the demo token, as the real server would.
    def authorised(self, handler):
        def guarded(request):
            if request.header("Authorization") != "Bearer " + TOKEN:
                return Reply(401, {"error": "Требуется авторизация"})
            with self.lock:
                return handler(request)
        return guarded

    def status(self, _request):
        with self.lock:
            online = sum(1 for d in self.devices if d["enabled"])
            return {"version": "0.9.4", "uptime_secs": 93784, "active_connections": 3,
                    "devices_total": len(self.devices), "devices_online": online}

    def login(self, request):
        try:
            body = request.json()
        except (ValueError, UnicodeDecodeError):
            return Reply(400, {"error": "Некорректный запрос"})
        if body.get("username") != "admin" or body.get("password") != "admin":
            return Reply(401, {"error": "Неверный логин или пароль"})
        return {"token": TOKEN, "user": self.user_info(), "expires_at": "2099-01-01T00:00:00Z"}

    def me(self, request):
        if request.header("Authorization") != "Bearer " + TOKEN:
            return Reply(401, {"error": "Недействительный токен"})
        return self.user_info()

    def user_info(self):
        admin = self.users[0]
        return {"id": admin["id"], "username": admin["username"],
                "display_name": admin["display_name"], "created_at": admin["created_at"],
                "role_id": ADMIN_ROLE_ID, "role_name": "Администратор системы",
                "permissions": [k for k, _ in PERMISSIONS]}

    def permissions(self, _request):
        groups = {}
        for key, description in PERMISSIONS:
            category = CATEGORIES[key.split(":", 1)[0]]
            groups.setdefault(category, []).append(
                {"key": key, "category": category, "description": description})
        return {"groups": [{"category": c, "permissions": p} for c, p in groups.items()]}

    def create_in(self, collection):
        def create(request):
            try:
                record = request.json()
            except (ValueError, UnicodeDecodeError):
                return Reply(400, {"error": "Некорректный JSON"})
            getattr(self, collection).append(record)
            return Reply(201, record)
        return create

    def find(self, collection, request, strip=""):
        wanted = request.path.rsplit("/", 2 if strip else 1)[1]
        return next((r for r in getattr(self, collection) if r["id"] == wanted), None)

    def create_role(self, request):
        body = request.json()
        if any(r["name"] == body.get("name") for r in self.roles):
            return Reply(409, {"error": "Роль с таким именем уже существует"})
        stamp = now()
        role = {"id": uuid.uuid4().hex[:24], "name": body.get("name"),
                "description": body.get("description"), "permissions": body.get("permissions", []),
                "is_system": False, "created_at": stamp, "updated_at": stamp}
        self.roles.append(role)
        return Reply(201, role)

    def edit_role(self, request):
        role = self.find("roles", request)
        if role is None:
            return Reply(404, {"error": "Роль не найдена"})
        for key, value in request.json().items():
            if key in ("name", "description", "permissions") and value is not None:
                role[key] = value
        role["updated_at"] = now()
        return role

    def delete_role(self, request):
        role = self.find("roles", request)
        if role is None:
            return Reply(404, {"error": "Роль не найдена"})
        if role["is_system"]:
            return Reply(403, {"error": "Системную роль удалить нельзя"})
        self.roles.remove(role)
        return Reply(204, b"")

    def users_list(self, _request):
        return {"users": self.users, "total": len(self.users)}

    def create_user(self, request):
        body = request.json()
        if any(u["username"] == body.get("username") for u in self.users):
            return Reply(409, {"error": "Пользователь уже существует"})
        role = next((r for r in self.roles if r["id"] == body.get("role_id")), None)
        stamp = now()
        user = {"id": uuid.uuid4().hex[:24], "username": body.get("username"),
                "display_name": body.get("display_name"), "created_at": stamp,
                "updated_at": stamp, "role_id": role["id"] if role else None,
                "role_name": role["name"] if role else None}
        self.users.append(user)
        return Reply(201, user)

    def edit_user(self, request):
        user = self.find("users", request)
        if user is None:
            return Reply(404, {"error": "Пользователь не найден"})
        body = request.json()
        if body.get("display_name") is not None:
            user["display_name"] = body["display_name"]
        user["updated_at"] = now()
        return user

    def set_user_role(self, request):
        user = self.find("users", request, strip="/role")
        if user is None:
            return Reply(404, {"error": "Пользователь не найден"})
        role = next((r for r in self.roles if r["id"] == request.json().get("role_id")), None)
        user["role_id"] = role["id"] if role else None
        user["role_name"] = role["name"] if role else None
        user["updated_at"] = now()
        return user

    def delete_user(self, request):
        user = self.find("users", request)
        if user is None:
            return Reply(404, {"error": "Пользователь не найден"})
        self.users.remove(user)
        return Reply(204, b"")


def install(server):
    demo = Demo()
    auth = demo.authorised
    routes = [
        ("GET", "/api/status", demo.status),
        ("POST", "/api/auth/login", demo.login),
        ("GET", "/api/auth/me", demo.me),
        ("GET", "/api/devices", auth(lambda _r: demo.devices)),
        ("POST", "/api/devices", auth(demo.create_in("devices"))),
        ("GET", "/api/facilities", auth(lambda _r: demo.facilities)),
        ("POST", "/api/facilities", auth(demo.create_in("facilities"))),
        ("GET", "/api/schedules", auth(lambda _r: SCHEDULES)),
        ("GET", "/api/event-logs", auth(lambda _r: EVENT_LOGS)),
        ("GET", "/api/permissions", auth(demo.permissions)),
        ("GET", "/api/roles", auth(lambda _r: demo.roles)),
        ("POST", "/api/roles", auth(demo.create_role)),
        ("PATCH", "/api/roles/*", auth(demo.edit_role)),
        ("DELETE", "/api/roles/*", auth(demo.delete_role)),
        ("GET", "/api/users", auth(demo.users_list)),
        ("POST", "/api/users", auth(demo.create_user)),
        ("PUT", "/api/users/*", auth(demo.set_user_role)),
        ("PATCH", "/api/users/*", auth(demo.edit_user)),
        ("DELETE", "/api/users/*", auth(demo.delete_user)),
    ]
    for method, path, handler in routes:
        server.route(method, path, handler=handler)
    return demo
